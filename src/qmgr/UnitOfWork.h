// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/ByteLock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qmgr {

// A put of a unit of work whose data is not in the store yet.
struct HeldPut {
    std::int64_t queueId = 0;
    mq::MQMD md = mq::MQMD_DEFAULT; // as it is to be stored, its MsgId made
    std::string data;
    std::string properties; // encoded MessageProperties; empty: none
    // Its message's id, with its place in the queue's depth, in the store's held_puts since a get
    // in the unit of work; 0 before.
    std::int64_t messageId = 0;
};

// A connection's unit of work, as its process keeps it. A get in it marks the message in the
// store as taken by it, from the get on. Its puts are held here and written to the store with its
// next write there (its next get, MQCMIT, or a put that brings the held data past kHeldBytes):
// the relay's unit of work (put, put, get, commit) so costs two write transactions. A get gives
// the held puts their ids and places in the depths there; their data stays held until MQCMIT
// writes each message once, committed. Once it has anything in the store it has an id there, and
// holds that id's byte of the lock file for as long as it lives (see StoreUnitsOfWork).
class UnitOfWork {
public:
    static constexpr std::size_t kHeldBytes = 1 << 20;

    // Begun by MQBEGIN, or holding a message put or got in it.
    bool open() const { return m_begun || m_messages > 0; }
    bool begun() const { return m_begun; }
    void begin() { m_begun = true; }
    // The messages put and got in it, against MaxUncommittedMsgs.
    mq::MQLONG messages() const { return m_messages; }
    // A persistent message put or got in it: its commit is a durable write.
    bool persistent() const { return m_persistent; }
    // Its id in the store; 0 while it has nothing there.
    std::int64_t id() const { return m_id; }

    const std::vector<HeldPut>& heldPuts() const { return m_held; }
    // How many of the held puts, from the first, are in the store's depths: the others follow.
    std::size_t placedHeldPuts() const { return m_placed; }
    std::size_t heldBytes() const { return m_heldBytes; }
    // How many of the held puts not yet in the store's depths are to that queue.
    std::int64_t heldPutsTo(std::int64_t queueId) const;

    void hold(HeldPut put);
    // Undoes the last hold: its put failed.
    void unhold();
    void noteGot(bool persistent);
    // After a write transaction that gave the held puts without an id these, in order, has
    // committed.
    void heldPutsPlaced(const std::vector<std::int64_t>& messageIds);
    // After a write transaction that stored the held puts with their data has committed.
    void heldPutsStored();
    // Ended by a commit or a backout (or lost with its store): nothing held, no id, no lock.
    void end();
    // In a process made by fork(): the inherited lock is left to the parent.
    void abandon();

private:
    friend class StoreUnitsOfWork;

    std::vector<HeldPut> m_held;
    std::size_t m_placed = 0;
    std::size_t m_heldBytes = 0;
    mq::MQLONG m_messages = 0;
    bool m_begun = false;
    bool m_persistent = false;
    std::int64_t m_id = 0;
    bool m_entered = false; // m_id's row is committed, not only written by an open transaction
    ByteLock m_lock;
    std::shared_ptr<const char> m_live; // while it holds m_id (StoreUnitsOfWork)
};

} // namespace qmgr
