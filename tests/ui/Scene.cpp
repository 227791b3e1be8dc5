#include "Scene.h"

#include "qmgr/EmbeddedMqi.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

using namespace mq;

namespace {

std::string useStoreIn(const QTemporaryDir& folder)
{
    qputenv("XDG_STATE_HOME", folder.filePath("state").toLocal8Bit());
    const QByteArray store = folder.filePath("qmgr.db").toLocal8Bit();
    qputenv("TWINFEED_QM_STORE", store);
    return store.toStdString();
}

// One connection with one open queue, ended when it goes out of scope.
class OpenQueue {
public:
    OpenQueue(const Mqi& mqi, const std::string& queue, MQLONG options) : m_mqi(mqi)
    {
        MQCHAR qmgr[MQ_Q_MGR_NAME_LENGTH] = {};
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQCONN(qmgr, &m_hconn, &compCode, &reason);
        EXPECT_EQ(compCode, MQCC_OK) << "MQCONN " << reasonText(reason);
        MQOD od = MQOD_DEFAULT;
        std::memset(od.ObjectName, ' ', sizeof od.ObjectName);
        std::memcpy(od.ObjectName, queue.data(), queue.size());
        m_mqi.MQOPEN(m_hconn, &od, options, &m_hobj, &compCode, &reason);
        EXPECT_EQ(compCode, MQCC_OK) << "MQOPEN " << reasonText(reason);
    }
    ~OpenQueue()
    {
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQCLOSE(m_hconn, &m_hobj, MQCO_NONE, &compCode, &reason);
        m_mqi.MQDISC(&m_hconn, &compCode, &reason);
    }
    OpenQueue(const OpenQueue&) = delete;
    OpenQueue& operator=(const OpenQueue&) = delete;

    void put(QByteArray data)
    {
        MQMD md = MQMD_DEFAULT;
        std::memcpy(md.Format, "MQSTR   ", sizeof md.Format);
        MQPMO pmo = MQPMO_DEFAULT;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQPUT(m_hconn, m_hobj, &md, &pmo, MQLONG(data.size()), data.data(), &compCode,
                    &reason);
        EXPECT_EQ(compCode, MQCC_OK) << "MQPUT " << reasonText(reason);
    }

    std::optional<QByteArray> get()
    {
        QByteArray data(Mqi::kBufferCapacity, '\0');
        MQMD md = MQMD_DEFAULT;
        MQGMO gmo = MQGMO_DEFAULT;
        MQLONG dataLength = 0;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQGET(m_hconn, m_hobj, &md, &gmo, MQLONG(data.size()), data.data(), &dataLength,
                    &compCode, &reason);
        if (compCode == MQCC_FAILED) {
            EXPECT_EQ(reason, MQRC_NO_MSG_AVAILABLE) << reasonText(reason);
            return std::nullopt;
        }
        data.truncate(dataLength);
        return data;
    }

private:
    const Mqi& m_mqi;
    MQHCONN m_hconn = 0;
    MQHOBJ m_hobj = 0;
};

} // namespace

Scene::Scene()
    : m_storePath(useStoreIn(m_folder)), m_admin(m_storePath), m_mqi(qmgr::embeddedEntryPoints())
{
    for (const char* queue : {"TEMP", "TEMP_TAGET1", "TEMP_TAGET2"}) {
        EXPECT_EQ(m_admin.defineQueue(queue), MQRC_NONE) << queue;
    }
}

QByteArray Scene::log() const
{
    QFile file(path("state/twinfeed/twinfeed.log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Scene::put(const std::string& queue, const QByteArray& data)
{
    OpenQueue(m_mqi, queue, MQOO_OUTPUT).put(data);
}

std::optional<QByteArray> Scene::get(const std::string& queue)
{
    return OpenQueue(m_mqi, queue, MQOO_INPUT_AS_Q_DEF).get();
}

std::int64_t Scene::depth(const std::string& queue)
{
    qmgr::QueueInfo info;
    EXPECT_EQ(m_admin.queueInfo(queue, info), MQRC_NONE) << queue;
    return info.depth;
}
