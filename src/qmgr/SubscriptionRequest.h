// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/TopicString.h"

#include <optional>
#include <string>
#include <string_view>

namespace qmgr {

struct SubscriptionInfo;

// The string of a caller's MQCHARV (VSOffset counts from the structure it is in), or nullopt when
// the field is not valid or the string longer than maxLength.
std::optional<std::string> readVariableString(const mq::MQCHARV& field, const void* structure,
                                              std::size_t maxLength);
// An output MQCHARV: VSLength says the whole length, as much as fits goes into its buffer.
void writeVariableString(mq::MQCHARV& field, void* structure, std::string_view value);

// What an MQSUB asks for, read and checked from its MQSD.
class SubscriptionRequest {
public:
    mq::MQLONG read(const mq::MQSD* sd);

    mq::MQLONG options() const { return m_options; }
    bool creates() const { return m_options & mq::MQSO_CREATE; }
    bool resumes() const { return m_options & (mq::MQSO_RESUME | mq::MQSO_ALTER); }
    bool alters() const { return m_options & mq::MQSO_ALTER; }
    bool managed() const { return m_options & mq::MQSO_MANAGED; }
    const std::string& objectName() const { return m_objectName; }
    const std::string& objectString() const { return m_objectString; }
    const std::string& name() const { return m_name; }

    // The subscription it makes, or the attributes an MQSO_ALTER gives an existing one: all but
    // its id, topic string and queue.
    void describe(SubscriptionInfo& subscription) const;

    // MQSUB's outputs: the subscription's CorrelId (made by the queue manager unless the caller
    // set it) and its full topic string.
    static void writeOutputs(mq::MQSD* sd, const SubscriptionInfo& subscription);

private:
    mq::MQLONG m_options = 0;
    std::string m_objectName;
    std::string m_objectString;
    std::string m_name;
    std::string m_userData;
    std::string m_correlId;
    mq::MQLONG m_pubPriority = mq::MQPRI_PRIORITY_AS_PUBLISHED;
    std::string m_accountingToken;
    std::string m_applIdentityData;
};

} // namespace qmgr
