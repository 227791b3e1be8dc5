// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace qmgr {

// A character field of an MQI structure: value, cut to the field, then blanks.
template <std::size_t N> void writePadded(mq::MQCHAR (&field)[N], std::string_view value)
{
    std::memset(field, ' ', N);
    if (!value.empty()) // an empty view may have no data at all
        std::memcpy(field, value.data(), std::min(N, value.size()));
}

// A caller's MQI structures of any version the queue manager reads: MQCNO 1 and later, MQOD 1-4,
// MQMD 1-2, MQGMO 1-4, MQPMO 1-3. The checks read only what the caller's Version says exists, and
// the outputs are written only there. Each check returns MQRC_NONE or the reason of the call.
// What later versions ask for and this queue manager does not do (distribution lists, object
// strings of queues, selection strings, a put's Action other than MQACTP_NEW, message tokens)
// gives MQRC_FUNCTION_NOT_SUPPORTED.

// MQCONNX: a local connection only. A client connection is refused with MQRC_ENVIRONMENT_ERROR.
mq::MQLONG checkConnectOptions(const mq::MQCNO* cno);

mq::MQLONG checkObjectDescriptor(const mq::MQOD* od);
// After a successful MQOPEN: ResolvedQName and ResolvedQMgrName (version 3), ResolvedType
// (version 4). resolvedQName is empty for the queue manager object.
void writeOpenOutputs(mq::MQOD* od, std::string_view resolvedQName, std::string_view qMgrName,
                      mq::MQLONG resolvedType);

// MQPUT and MQPUT1: the descriptor (no group or segment flags) and the put-message options.
mq::MQLONG checkPutDescriptor(const mq::MQMD* md);
mq::MQLONG checkPutMessageOptions(const mq::MQPMO* pmo);

// What an MQGET selects by and asks for, read from its MQMD and MQGMO before the call overwrites
// the descriptor.
class GetSelection {
public:
    // Checks md and gmo and reads them. qMgrCodedCharSetId stands for MQCCSI_Q_MGR.
    mq::MQLONG read(const mq::MQMD* md, const mq::MQGMO* gmo, mq::MQLONG qMgrCodedCharSetId);

    // The ids to select by; nullptr: any.
    const mq::MQBYTE* msgId() const { return m_byMsgId ? m_msgId : nullptr; }
    const mq::MQBYTE* correlId() const { return m_byCorrelId ? m_correlId : nullptr; }
    // A selection by a GroupId, MsgSeqNumber or Offset that no message here has: every message is
    // outside any group and unsegmented.
    bool matchesNothing() const { return m_matchesNothing; }

    // After a get that returned a message (reason not a failure): the caller's descriptor from
    // the stored one (keeping the caller's StrucId and Version, the version-2 fields of a message
    // outside any group), the later MQGMO outputs, and the reason: a message whose CodedCharSetId
    // or Encoding differs from what MQGMO_CONVERT asked for comes back unconverted, with
    // MQRC_NOT_CONVERTED unless the reason is already a warning.
    mq::MQLONG finish(const mq::MQMD& stored, mq::MQLONG dataLength, mq::MQLONG bufferLength,
                      mq::MQMD* md, mq::MQGMO* gmo, mq::MQLONG reason) const;

private:
    mq::MQBYTE m_msgId[mq::MQ_MSG_ID_LENGTH] = {};
    mq::MQBYTE m_correlId[mq::MQ_CORREL_ID_LENGTH] = {};
    bool m_byMsgId = false;
    bool m_byCorrelId = false;
    bool m_matchesNothing = false;
    bool m_convert = false;
    mq::MQLONG m_codedCharSetId = 0;
    mq::MQLONG m_encoding = 0;
};

} // namespace qmgr
