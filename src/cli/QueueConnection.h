// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"

#include <string>

namespace cli {

// Thrown when the queue manager refuses: twinfeed-qm's exit code 1, with the reason.
struct Refused {
    mq::MQLONG reason;
};

// Throws Refused unless reason is MQRC_NONE.
void require(mq::MQLONG reason);

// One connection with one queue open, through the embedded queue manager's MQI.
class QueueConnection {
public:
    // The queue name has at most MQ_Q_NAME_LENGTH characters.
    QueueConnection(const std::string& queue, mq::MQLONG options);
    ~QueueConnection();
    QueueConnection(const QueueConnection&) = delete;
    QueueConnection& operator=(const QueueConnection&) = delete;

    // Puts data with the descriptor md (completed by the queue manager) and these put options.
    void put(mq::MQMD& md, mq::MQLONG options, const std::string& data);
    // The next message into md and data, the buffer grown to fit; false when none came in time.
    // md selects by its MsgId and by its CorrelId, each unless all its bytes are zero.
    bool get(mq::MQLONG options, mq::MQLONG waitInterval, mq::MQMD& md, std::string& data);

private:
    mq::MqiEntryPoints m_mqi;
    mq::MQHCONN m_hconn = mq::MQHC_UNUSABLE_HCONN;
    mq::MQHOBJ m_hobj = mq::MQHO_UNUSABLE_HOBJ;
    std::string m_buffer = std::string(64 * 1024, '\0');
};

} // namespace cli
