// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "qmgr/ByteLock.h"
#include "qmgr/Statement.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace qmgr {

class LockFile;
class StoreConnection;
class UnitOfWork;

// The units of work that hold messages in a store. A unit of work is known there by the
// messages it holds (their unit_of_work), from its first write to the store until its commit or
// backout, and its owner holds its id's byte of the LockFile all that time. The id and the lock
// are taken in the write transaction that first gives the unit of work messages, so every
// process that sees them finds the byte locked while the owner lives; a process that can lock
// the byte knows that the owner is gone (killed, or ended without MQDISC), and backs the unit of
// work out (StoreMessages). Probing a live owner's byte costs one system call; this process's
// own are not probed.
class StoreUnitsOfWork {
public:
    StoreUnitsOfWork(StoreConnection& connection, LockFile& lockFile);

    // Inside a write transaction: gives work an id that no message holds, and its lock, unless
    // it has them.
    void enter(UnitOfWork& work);
    // After the write transaction that may have entered work: keeps the entry when the
    // transaction committed, else forgets it (its messages are gone with the rollback).
    void entered(UnitOfWork& work, bool committed);

    // Inside a transaction: whether a unit of work in the store has lost its owner. Those found
    // stay locked by this process, in abandoned(), until releaseAbandoned().
    bool foundAbandoned();
    const std::vector<std::int64_t>& abandoned() const { return m_abandonedIds; }
    void releaseAbandoned();

    // Inside a transaction: the ids of every unit of work in the store.
    std::vector<std::int64_t> all();

    // In a process made by fork(): the inherited locks are left to the parent.
    void leaveAfterFork();

private:
    // The lowest id above `after` of a unit of work that holds messages, or 0: one seek.
    std::int64_t next(std::int64_t after);

    LockFile& m_lockFile;
    Statement m_holds;
    Statement m_next;
    std::mt19937_64 m_random;
    // The units of work this process entered: while one lives (its UnitOfWork keeps `live`),
    // its owner is known to live without a probe.
    struct Own {
        std::int64_t id;
        std::weak_ptr<const char> live;
    };
    bool ownLive(std::int64_t id) const;

    std::vector<Own> m_own;
    std::vector<std::int64_t> m_abandonedIds;
    std::vector<ByteLock> m_abandonedLocks;
};

} // namespace qmgr
