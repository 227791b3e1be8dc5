// SPDX-License-Identifier: Apache-2.0
#include "cli/QueueConnection.h"

#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueManager.h"

#include <cstring>

using namespace mq;

namespace cli {

void require(MQLONG reason)
{
    // Looks at the reason alone and not at the completion code, so a call that ends with a mere
    // warning throws too.
    if (reason != MQRC_NONE)
        throw Refused{reason};
}

QueueConnection::QueueConnection() : m_mqi(qmgr::embeddedEntryPoints())
{
    MQLONG compCode = 0;
    MQLONG reason = 0;
    MQCHAR qMgrName[MQ_Q_MGR_NAME_LENGTH] = {};
    m_mqi.MQCONN(qMgrName, &m_hconn, &compCode, &reason);
    require(reason);
    // The handle belongs to the connection, so it can be made only after MQCONN has set m_hconn.
    const MQCMHO options = MQCMHO_DEFAULT;
    require(
        qmgr::QueueManager::instance().messageHandles(m_hconn, [&](qmgr::MessageHandles& handles) {
            return handles.create(&options, &m_properties);
        }));
}

QueueConnection::~QueueConnection()
{
    MQLONG compCode = 0;
    MQLONG reason = 0;
    // Must come before MQDISC, which would commit the open work. Reasons are ignored because a
    // destructor must not throw.
    m_mqi.MQBACK(m_hconn, &compCode, &reason);
    m_mqi.MQDISC(&m_hconn, &compCode, &reason);
}

MQHOBJ QueueConnection::open(const std::string& queue, MQLONG options)
{
    MQOD od = MQOD_DEFAULT;
    // MQI names are padded with blanks, not ended by a NUL.
    std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
    std::memcpy(od.ObjectName, queue.data(), queue.size());
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    m_mqi.MQOPEN(m_hconn, &od, options, &hobj, &compCode, &reason);
    require(reason);
    return hobj;
}

std::vector<qmgr::MessageProperty> QueueConnection::properties()
{
    std::vector<qmgr::MessageProperty> all;
    require(
        qmgr::QueueManager::instance().messageHandles(m_hconn, [&](qmgr::MessageHandles& handles) {
            // Copied out within the callback, so the caller's list does not change when the next
            // get reuses the handle.
            all = handles.properties(m_properties)->all();
            return MQRC_NONE;
        }));
    return all;
}

void QueueConnection::commit()
{
    MQLONG compCode = 0;
    MQLONG reason = 0;
    m_mqi.MQCMIT(m_hconn, &compCode, &reason);
    require(reason);
}

void QueueConnection::put(MQHOBJ hobj, MQMD& md, MQLONG options, const std::string& data,
                          Properties properties)
{
    MQPMO3 pmo = MQPMO3_DEFAULT;
    // OriginalMsgHandle belongs to version 3 of the options; with a lower version it would not be
    // looked at.
    pmo.v1.Version = MQPMO_VERSION_3;
    pmo.v1.Options = options;
    if (properties == Properties::OfLastGet)
        pmo.OriginalMsgHandle = m_properties;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    m_mqi.MQPUT(m_hconn, hobj, &md, &pmo, static_cast<MQLONG>(data.size()),
                const_cast<char*>(data.data()), &compCode, &reason);
    require(reason);
}

bool QueueConnection::get(MQHOBJ hobj, MQLONG options, MQLONG waitInterval, MQMD& md,
                          std::string& data)
{
    // MQGET writes the message's own MsgId and CorrelId into md. Each try therefore starts from
    // this copy, or the retry would select by what the failed try left there.
    const MQMD selection = md;
    for (;;) {
        md = selection;
        MQGMO4 gmo = MQGMO4_DEFAULT;
        // MsgHandle is a field of version 4.
        gmo.v1.Version = MQGMO_VERSION_4;
        gmo.v1.Options = options | MQGMO_PROPERTIES_IN_HANDLE;
        gmo.v1.WaitInterval = waitInterval;
        gmo.MsgHandle = m_properties;
        MQLONG dataLength = 0;
        MQLONG compCode = 0;
        MQLONG reason = 0;
        m_mqi.MQGET(m_hconn, hobj, &md, &gmo, static_cast<MQLONG>(m_buffer.size()), m_buffer.data(),
                    &dataLength, &compCode, &reason);
        if (reason == MQRC_TRUNCATED_MSG_FAILED) { // still there: again with room for it
            // A message of 100000 bytes does not fit the first 65536; dataLength then holds 100000
            // and the next try has room. The buffer stays that large for later gets.
            m_buffer.resize(static_cast<std::size_t>(dataLength));
            continue;
        }
        if (reason == MQRC_NO_MSG_AVAILABLE)
            return false;
        require(reason);
        // The buffer is usually longer than the message, so dataLength sets the size.
        data.assign(m_buffer.data(), static_cast<std::size_t>(dataLength));
        return true;
    }
}

} // namespace cli
