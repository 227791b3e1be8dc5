// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qmgr {

// The callbacks of one connection (MQCB) and their delivery (MQCTL): message consumers, one per
// object handle, and the event handler. Delivery runs on a thread of its own after MQCTL START,
// on the caller's thread in MQCTL START_WAIT; either way one callback at a time, also against the
// calls that other threads make to register or deregister callbacks (their REGISTER_CALL and
// DEREGISTER_CALL), so a callback never runs beside another of its connection.
//
// A delivery is the consumer's MQGET (without waiting) and its callback, so that a message is
// removed only when its consumer is called with it; consumers take turns. With no message for
// any of them the thread sleeps until the store is written to, by this process or another one
// (QueueManager::awaitChange), or until a consumer's wait interval ends: it is then called with
// MQRC_NO_MSG_AVAILABLE (once after each time it found the queue empty when it has no
// MQGMO_WAIT). MQI calls made from a callback on the same connection work, MQCTL STOP and MQDISC
// among them (taking effect once the callback returns).
//
// The arguments have been checked by AsyncConsumers. Thread-safe.
class ConnectionDispatcher : public std::enable_shared_from_this<ConnectionDispatcher> {
public:
    struct Callback {
        mq::MQLONG type = mq::MQCBT_MESSAGE_CONSUMER;
        mq::MQLONG options = mq::MQCBDO_NONE;
        mq::MQCB_FUNCTION* function = nullptr;
        mq::MQPTR area = nullptr;
        mq::MQLONG maxMsgLength = mq::MQCBD_FULL_MSG_LENGTH;
        mq::MQMD2 md = mq::MQMD2_DEFAULT;    // as registered, with the caller's Version
        mq::MQGMO4 gmo = mq::MQGMO4_DEFAULT; // as registered, with the caller's Version
    };

    explicit ConnectionDispatcher(mq::MQHCONN hconn) : m_hconn(hconn) {}
    ~ConnectionDispatcher();
    ConnectionDispatcher(const ConnectionDispatcher&) = delete;
    ConnectionDispatcher& operator=(const ConnectionDispatcher&) = delete;

    // MQCB. hobj is MQHO_NONE for the event handler. A registration replaces the handle's.
    mq::MQLONG registerCallback(mq::MQHOBJ hobj, const Callback& callback);
    mq::MQLONG deregister(mq::MQHOBJ hobj);
    mq::MQLONG suspend(mq::MQHOBJ hobj, bool suspended);

    // MQCTL.
    mq::MQLONG start(mq::MQPTR connectionArea);
    mq::MQLONG startWait(mq::MQPTR connectionArea);
    mq::MQLONG stop();
    mq::MQLONG suspendDelivery(bool suspended);

    // MQDISC: delivery stopped, every callback deregistered.
    void disconnect();

private:
    struct Registration {
        Callback callback;
        bool suspended = false;
        bool browsed = false; // a browse consumer has had its first message: BROWSE_NEXT
        // When it last found no message, and whether that was reported (no MQGMO_WAIT).
        std::optional<std::chrono::steady_clock::time_point> emptySince;
        bool emptyReported = false;
        // A message it could not take (truncated) is not delivered again until the store changes.
        std::optional<std::uint64_t> blockedAt;
    };
    enum class Outcome { Delivered, Empty, Ended };

    bool onDeliveryThread() const;
    // The delivery: start calls, deliveries until stopped, stop calls. Returns why it ended.
    mq::MQLONG run();
    // One consumer's turn: its get and callback.
    Outcome deliver(mq::MQHOBJ hobj, std::uint64_t token, mq::MQLONG& ended);
    // Calls every callback whose options ask for this call type (all for 0 options).
    void callAll(mq::MQLONG callType, mq::MQLONG wantedOption, mq::MQLONG compCode,
                 mq::MQLONG reason);
    // Calls the consumers due an MQRC_NO_MSG_AVAILABLE call (whether there were any), and lowers
    // next to the earliest moment one is due.
    bool reportEmpty(std::chrono::steady_clock::time_point& next);
    // Calls one callback, m_calls held; keeps what it left in CallbackArea and ConnectionArea.
    void call(mq::MQHOBJ hobj, const Callback& callback, mq::MQLONG callType, mq::MQLONG compCode,
              mq::MQLONG reason, mq::MQMD2* md = nullptr, mq::MQGMO4* gmo = nullptr,
              void* buffer = nullptr, mq::MQLONG dataLength = 0, mq::MQLONG bufferLength = 0);
    // The connection's end (queue manager stopped, connection broken): to the event handler and
    // the consumers that ask for events, or to every consumer when there is no event handler.
    void connectionEnded(mq::MQLONG reason);
    bool anyActive() const; // m_mutex held
    void wake();
    // Waits until delivery has ended, from a thread other than the delivery's.
    void awaitStopped(std::unique_lock<std::mutex>& lock);

    const mq::MQHCONN m_hconn;
    // Held through every callback and delivery (recursive: a callback's own MQCB calls take it
    // again). Taken before m_mutex, never after.
    std::recursive_mutex m_calls;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<mq::MQHOBJ, Registration> m_registrations;
    mq::MQPTR m_connectionArea = nullptr;
    bool m_running = false; // delivery started and not yet ended
    bool m_startCallsDone = false;
    bool m_stopRequested = false;
    bool m_suspended = false;
    bool m_waitMode = false; // started by START_WAIT
    std::thread::id m_deliveryThread;
    std::thread m_thread;       // MQCTL START's
    std::vector<char> m_buffer; // the message being delivered
};

} // namespace qmgr
