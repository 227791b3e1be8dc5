// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/Mqi.h"
#include "qmgr/MessageProperties.h"

#include <string>
#include <vector>

namespace cli {

// Thrown when the queue manager refuses: twinfeed-qm's exit code 1, with the reason.
struct Refused {
    mq::MQLONG reason;
};

// Throws Refused unless reason is MQRC_NONE.
void require(mq::MQLONG reason);

// One connection to the embedded queue manager, through its MQI, with the queues it opens. Work
// under syncpoint that is not committed when it ends is backed out, never committed by MQDISC.
// Each get receives the message's properties into a message handle of the connection, which a
// put can give its message, so that copies keep them.
class QueueConnection {
public:
    enum class Properties { None, OfLastGet };

    QueueConnection();
    ~QueueConnection();
    QueueConnection(const QueueConnection&) = delete;
    QueueConnection& operator=(const QueueConnection&) = delete;

    // The queue name has at most MQ_Q_NAME_LENGTH characters.
    mq::MQHOBJ open(const std::string& queue, mq::MQLONG options);
    // Puts data with the descriptor md (completed by the queue manager) and these put options.
    void put(mq::MQHOBJ hobj, mq::MQMD& md, mq::MQLONG options, const std::string& data,
             Properties properties = Properties::None);
    // The next message into md and data, the buffer grown to fit; false when none came in time.
    // md selects by its MsgId and by its CorrelId, each unless all its bytes are zero.
    bool get(mq::MQHOBJ hobj, mq::MQLONG options, mq::MQLONG waitInterval, mq::MQMD& md,
             std::string& data);
    // The properties of the message last got.
    std::vector<qmgr::MessageProperty> properties();
    void commit();

private:
    mq::MqiEntryPoints m_mqi;
    mq::MQHCONN m_hconn = mq::MQHC_UNUSABLE_HCONN;
    mq::MQHMSG m_properties = mq::MQHM_NONE;
    std::string m_buffer = std::string(64 * 1024, '\0');
};

} // namespace cli
