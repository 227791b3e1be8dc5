// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace qmgr {

class ConnectionDispatcher;

// MQCB and MQCTL of this process: checks their arguments as the MQI does and hands them to the
// connection's ConnectionDispatcher. MQCLOSE deregisters the handle's consumer and MQDISC stops
// delivery and deregisters every callback, before the queue manager closes or disconnects.
// Thread-safe. Callbacks are given by address; one named by CallbackName alone, which the
// queue manager would have to load from a library, is refused with MQRC_CALLBACK_LINK_ERROR.
class AsyncConsumers {
public:
    static AsyncConsumers& instance();

    mq::MQLONG callback(mq::MQHCONN hconn, mq::MQLONG operation, const mq::MQCBD* cbd,
                        mq::MQHOBJ hobj, const mq::MQMD* md, const mq::MQGMO* gmo);
    mq::MQLONG control(mq::MQHCONN hconn, mq::MQLONG operation, const mq::MQCTLO* ctlo);
    void closing(mq::MQHCONN hconn, mq::MQHOBJ hobj);
    void disconnecting(mq::MQHCONN hconn);

    ~AsyncConsumers();
    AsyncConsumers(const AsyncConsumers&) = delete;
    AsyncConsumers& operator=(const AsyncConsumers&) = delete;

private:
    AsyncConsumers();
    std::shared_ptr<ConnectionDispatcher> find(mq::MQHCONN hconn);
    mq::MQLONG registerCallback(mq::MQHCONN hconn, const mq::MQCBD* cbd, mq::MQHOBJ hobj,
                                const mq::MQMD* md, const mq::MQGMO* gmo);

    using Dispatchers = std::unordered_map<mq::MQHCONN, std::shared_ptr<ConnectionDispatcher>>;
    std::mutex m_mutex;
    Dispatchers m_dispatchers;
    Dispatchers* m_inherited = nullptr; // in a process made by fork(): never destroyed
};

} // namespace qmgr
