// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/MessageProperties.h"

#include <string>
#include <unordered_map>

namespace qmgr {

// The message handles of one connection, and the bodies of the MQI's message-handle calls on
// them: MQCRTMH, MQDLTMH, MQSETMP, MQINQMP and MQDLTMP. Handle values are unique in the process,
// so that a handle of another connection is refused (MQRC_HMSG_ERROR) as one never made. They end
// with their connection. Each method returns the call's reason code.
//
// Puts and gets hand properties over as encoded MessageProperties: MQPMO version 3's
// OriginalMsgHandle gives the message its properties, and NewMsgHandle receives them; MQGMO
// version 4's MsgHandle receives those of the message got.
class MessageHandles {
public:
    mq::MQLONG create(const mq::MQCMHO* options, mq::MQHMSG* hmsg);
    mq::MQLONG remove(mq::MQHMSG* hmsg, const mq::MQDMHO* options);
    mq::MQLONG setProperty(mq::MQHMSG hmsg, const mq::MQSMPO* options, const mq::MQCHARV* name,
                           mq::MQPD* descriptor, mq::MQLONG type, mq::MQLONG valueLength,
                           const void* value);
    mq::MQLONG inquireProperty(mq::MQHMSG hmsg, mq::MQIMPO* options, const mq::MQCHARV* name,
                               mq::MQPD* descriptor, mq::MQLONG* type, mq::MQLONG valueLength,
                               void* value, mq::MQLONG* dataLength);
    mq::MQLONG deleteProperty(mq::MQHMSG hmsg, const mq::MQDMPO* options, const mq::MQCHARV* name);

    // The handle's properties; nullptr for a handle that is not this connection's.
    const MessageProperties* properties(mq::MQHMSG hmsg) const;

    // MQPUT (checked MQPMO): the encoded properties of the message (empty: none): those of
    // OriginalMsgHandle, else, when the put passes context, those of the message whose context it
    // passes (passed), else none. MQRC_HMSG_ERROR for a handle that is not this connection's.
    mq::MQLONG propertiesToPut(const mq::MQPMO& pmo, const std::string* passed,
                               std::string& encoded) const;
    // After the put: NewMsgHandle holds the message's properties.
    void put(const mq::MQPMO& pmo, const std::string& encoded);
    // MQGET (checked MQGMO): whether it gives a MsgHandle, which got() then fills.
    // MQRC_HMSG_ERROR for a handle that is not this connection's, or for none with
    // MQGMO_PROPERTIES_IN_HANDLE; MQRC_OPTIONS_ERROR for two property options at once;
    // MQRC_FUNCTION_NOT_SUPPORTED for MQGMO_PROPERTIES_FORCE_MQRFH2 (no MQRFH2 header is made).
    mq::MQLONG checkGet(const mq::MQGMO& gmo, bool& wanted) const;
    // After the get: MsgHandle holds the message's properties (none with MQGMO_NO_PROPERTIES).
    void got(const mq::MQGMO& gmo, const std::string& encoded);

private:
    struct Handle {
        MessageProperties properties;
        bool validate = true; // names are checked against the MQI's rules
    };
    Handle* find(mq::MQHMSG hmsg);
    const Handle* find(mq::MQHMSG hmsg) const;

    std::unordered_map<mq::MQHMSG, Handle> m_handles;
};

} // namespace qmgr
