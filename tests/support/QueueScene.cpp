// SPDX-License-Identifier: Apache-2.0
#include "QueueScene.h"

#include "qmgr/EmbeddedMqi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace mq;

namespace {

// The first buffer of a get; a longer message is got again with a buffer of its length.
constexpr MQLONG kSceneBuffer = 100000;

// Called inside the initializer of m_admin, so the environment variable is set before QueueAdmin
// opens its store and before the embedded entry points are fetched. Both then work from the same
// path.
std::string useStoreIn(const QTemporaryDir& folder)
{
    const QByteArray store = folder.filePath(QStringLiteral("qmgr.db")).toLocal8Bit();
    qputenv("TWINFEED_QM_STORE", store);
    return store.toStdString();
}

void expectOk(const char* call, MQLONG compCode, MQLONG reason)
{
    // EXPECT rather than ASSERT: the failure is recorded and the caller carries on, so a failed
    // MQCONN is still followed by the MQOPEN.
    EXPECT_EQ(compCode, MQCC_OK) << call << ": " << reasonText(reason);
}

// One connection with one open queue, ended when it goes out of scope.
class OpenQueue {
public:
    OpenQueue(const MqiEntryPoints& mqi, const std::string& queue, MQLONG options) : m_mqi(mqi)
    {
        MQCHAR qmgr[MQ_Q_MGR_NAME_LENGTH] = {};
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQCONN(qmgr, &m_hconn, &compCode, &reason);
        expectOk("MQCONN", compCode, reason);
        MQOD od = MQOD_DEFAULT;
        // ObjectName is a fixed-width field that needs no terminator when full. "TEMP" overwrites
        // four bytes and the rest keep their MQOD_DEFAULT value; a longer name is cut at the
        // field's size.
        std::memcpy(od.ObjectName, queue.data(),
                    std::min<std::size_t>(queue.size(), sizeof od.ObjectName));
        m_mqi.MQOPEN(m_hconn, &od, options, &m_hobj, &compCode, &reason);
        expectOk("MQOPEN", compCode, reason);
    }
    ~OpenQueue()
    {
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        // The handle belongs to the connection, so it is closed before the disconnect.
        m_mqi.MQCLOSE(m_hconn, &m_hobj, MQCO_NONE, &compCode, &reason);
        m_mqi.MQDISC(&m_hconn, &compCode, &reason);
    }
    OpenQueue(const OpenQueue&) = delete;
    OpenQueue& operator=(const OpenQueue&) = delete;

    // Both parameters are copies because MQPUT takes non-const pointers and writes into the
    // descriptor; the caller's own stay unchanged and the filled-in copy is returned.
    MQMD put(QByteArray data, MQMD md)
    {
        MQPMO pmo = MQPMO_DEFAULT;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQPUT(m_hconn, m_hobj, &md, &pmo, MQLONG(data.size()), data.data(), &compCode,
                    &reason);
        expectOk("MQPUT", compCode, reason);
        return md;
    }

    // Gets with fresh MsgId and CorrelId selectors, so that any message matches, whole.
    std::optional<Message> get(MQLONG options)
    {
        Message message{QByteArray(kSceneBuffer, '\0'), MQMD_DEFAULT};
        MQLONG dataLength = 0;
        MQLONG compCode = MQCC_OK;
        // Starts as "truncated" only so that the loop runs at least once.
        MQLONG reason = MQRC_TRUNCATED_MSG_FAILED;
        while (reason == MQRC_TRUNCATED_MSG_FAILED) {
            // With dataLength 0 the first pass keeps 100000 bytes. A message of 250000 answers
            // 2080 with that length and stays on the queue, so the second pass grows the buffer to
            // 250000 and gets it whole.
            message.data.resize(std::max<qsizetype>(message.data.size(), dataLength));
            // MQGET writes the ids it found into the descriptor; without this reset the next pass
            // would select by them.
            message.md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            gmo.Options = options;
            m_mqi.MQGET(m_hconn, m_hobj, &message.md, &gmo, MQLONG(message.data.size()),
                        message.data.data(), &dataLength, &compCode, &reason);
        }
        // An empty queue is the expected end; another failure is recorded as well, and both return
        // nullopt, which ends the loop in browse.
        if (compCode == MQCC_FAILED) {
            EXPECT_EQ(reason, MQRC_NO_MSG_AVAILABLE) << reasonText(reason);
            return std::nullopt;
        }
        message.data.truncate(dataLength);
        return message;
    }

private:
    // A reference, so the entry points must outlive this object; QueueScene passes its own member.
    const MqiEntryPoints& m_mqi;
    MQHCONN m_hconn = 0;
    MQHOBJ m_hobj = 0;
};

} // namespace

// Relies on the declaration order in the class: m_folder exists before its path is used, and the
// store is chosen before m_mqi is filled.
QueueScene::QueueScene() : m_admin(useStoreIn(m_folder)), m_mqi(qmgr::embeddedEntryPoints())
{
    for (const std::string& queue : {kSource, kTarget1, kTarget2})
        EXPECT_EQ(m_admin.defineQueue(queue), MQRC_NONE) << queue;
}

MQMD QueueScene::textMessage()
{
    MQMD md = MQMD_DEFAULT;
    // Format is a fixed eight-byte field without a terminator, hence a copy by length.
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    return md;
}

MQMD QueueScene::put(const std::string& queue, const QByteArray& data, MQMD md)
{
    // The temporary lives to the end of the statement, so it has closed and disconnected before
    // the caller goes on.
    return OpenQueue(m_mqi, queue, MQOO_OUTPUT).put(data, md);
}

std::vector<Message> QueueScene::browse(const std::string& queue)
{
    // One handle serves the whole loop, because the browse cursor belongs to it.
    OpenQueue open(m_mqi, queue, MQOO_BROWSE);
    std::vector<Message> messages;
    for (auto message = open.get(MQGMO_BROWSE_FIRST); message;
         message = open.get(MQGMO_BROWSE_NEXT))
        messages.push_back(*message);
    return messages;
}

std::optional<QByteArray> QueueScene::get(const std::string& queue)
{
    const std::optional<Message> message =
        OpenQueue(m_mqi, queue, MQOO_INPUT_AS_Q_DEF).get(MQGMO_NO_WAIT);
    return message ? std::optional(message->data) : std::nullopt;
}

std::int64_t QueueScene::depth(const std::string& queue)
{
    qmgr::QueueInfo info;
    EXPECT_EQ(m_admin.queueInfo(queue, info), MQRC_NONE) << queue;
    return info.depth;
}
