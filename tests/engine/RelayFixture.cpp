#include "RelayFixture.h"

#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "qmgr/EmbeddedMqi.h"

#include <QFile>

#include <cstdlib>
#include <cstring>

using namespace mq;

namespace {

constexpr MQLONG kSceneBuffer = 100000;

std::string useStoreIn(const QTemporaryDir& folder)
{
    const std::string path = folder.filePath(QStringLiteral("qmgr.db")).toStdString();
    ::setenv("TWINFEED_QM_STORE", path.c_str(), 1);
    return path;
}

std::unique_ptr<LoadedMqi> libraryFromEnvironment()
{
    const char* path = std::getenv("TWINFEED_MQI_LIBRARY");
    return path && *path ? LoadedMqi::load(path) : nullptr;
}

void expectOk(const char* call, MQLONG compCode, MQLONG reason)
{
    EXPECT_EQ(compCode, MQCC_OK) << call << ": " << reasonText(reason);
}

// One connection and one open queue for a scene helper, ended when it goes out of scope.
class SceneQueue {
public:
    SceneQueue(const MqiEntryPoints& mqi, const std::string& queue, MQLONG options) : m_mqi(mqi)
    {
        MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQCONN(name, &m_hconn, &compCode, &reason);
        expectOk("MQCONN", compCode, reason);
        MQOD od = MQOD_DEFAULT;
        std::memcpy(od.ObjectName, queue.data(), std::min<std::size_t>(queue.size(), 48));
        m_mqi.MQOPEN(m_hconn, &od, options, &m_hobj, &compCode, &reason);
        expectOk("MQOPEN", compCode, reason);
    }
    ~SceneQueue()
    {
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQCLOSE(m_hconn, &m_hobj, MQCO_NONE, &compCode, &reason);
        m_mqi.MQDISC(&m_hconn, &compCode, &reason);
    }
    SceneQueue(const SceneQueue&) = delete;
    SceneQueue& operator=(const SceneQueue&) = delete;

    // Gets with fresh MsgId and CorrelId selectors, so that any message matches.
    std::optional<Message> get(MQLONG options)
    {
        Message message{QByteArray(kSceneBuffer, '\0'), MQMD_DEFAULT};
        MQGMO gmo = MQGMO_DEFAULT;
        gmo.Options = options;
        MQLONG dataLength = 0;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        m_mqi.MQGET(m_hconn, m_hobj, &message.md, &gmo, kSceneBuffer, message.data.data(),
                    &dataLength, &compCode, &reason);
        if (compCode == MQCC_FAILED) {
            EXPECT_EQ(reason, MQRC_NO_MSG_AVAILABLE) << reasonText(reason);
            return std::nullopt;
        }
        message.data.truncate(dataLength);
        return message;
    }

    MQMD put(const QByteArray& data, MQMD md)
    {
        MQPMO pmo = MQPMO_DEFAULT;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        QByteArray bytes = data;
        m_mqi.MQPUT(m_hconn, m_hobj, &md, &pmo, static_cast<MQLONG>(bytes.size()), bytes.data(),
                    &compCode, &reason);
        expectOk("MQPUT", compCode, reason);
        return md;
    }

private:
    const MqiEntryPoints& m_mqi;
    MQHCONN m_hconn = 0;
    MQHOBJ m_hobj = 0;
};

} // namespace

RelayFixture::RelayFixture()
    : m_storePath(useStoreIn(m_folder)), admin(m_storePath), m_library(libraryFromEnvironment()),
      mqi(m_library ? m_library->entryPoints() : qmgr::embeddedEntryPoints()),
      m_scene(qmgr::embeddedEntryPoints()), panel(m_folder.path()), relay(panel, mqi, clock)
{
    for (const std::string& queue : {kSource, kTarget1, kTarget2})
        EXPECT_EQ(admin.defineQueue(queue), MQRC_NONE) << queue;
}

MQMD RelayFixture::put(const std::string& queue, const QByteArray& data, const MQMD& md)
{
    return SceneQueue(m_scene, queue, MQOO_OUTPUT).put(data, md);
}

std::vector<Message> RelayFixture::browse(const std::string& queue)
{
    SceneQueue scene(m_scene, queue, MQOO_BROWSE);
    std::vector<Message> messages;
    for (auto message = scene.get(MQGMO_BROWSE_FIRST); message;
         message = scene.get(MQGMO_BROWSE_NEXT))
        messages.push_back(*message);
    return messages;
}

std::optional<Message> RelayFixture::get(const std::string& queue)
{
    return SceneQueue(m_scene, queue, MQOO_INPUT_AS_Q_DEF).get(MQGMO_NO_WAIT);
}

std::int64_t RelayFixture::depth(const std::string& queue)
{
    qmgr::QueueInfo info;
    EXPECT_EQ(admin.queueInfo(queue, info), MQRC_NONE) << queue;
    return info.depth;
}

QString RelayFixture::logPath() const
{
    return panel.text(engine::Control::txtlogpath);
}

QByteArray RelayFixture::fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString RelayFixture::now() const
{
    return engine::fromHostBytes(engine::dateTimeText(clock.now()));
}

void RelayFixture::expectIdle() const
{
    EXPECT_TRUE(panel.isEnabled(engine::Control::cmdStart));
    EXPECT_FALSE(panel.isEnabled(engine::Control::cmdStop));
    EXPECT_TRUE(panel.isEnabled(engine::Control::Check1));
    EXPECT_EQ(panel.interval(engine::Timer::Timer1), 0);
    EXPECT_EQ(panel.interval(engine::Timer::Timer2), 0);
}

void RelayFixture::expectRunning(int monitoringInterval) const
{
    EXPECT_FALSE(panel.isEnabled(engine::Control::cmdStart));
    EXPECT_TRUE(panel.isEnabled(engine::Control::cmdStop));
    EXPECT_FALSE(panel.isEnabled(engine::Control::Check1));
    EXPECT_EQ(panel.interval(engine::Timer::Timer1), monitoringInterval);
    EXPECT_EQ(panel.interval(engine::Timer::Timer2), 60000);
}
