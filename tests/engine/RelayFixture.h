#pragma once

#include "MapPanel.h"
#include "SettableClock.h"

#include "engine/Relay.h"
#include "mq/LoadedMqi.h"
#include "mq/Mqi.h"
#include "qmgr/QueueAdmin.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A character field of a structure, all of it, or a byte field such as MsgId.
template <std::size_t N> QByteArray fieldBytes(const char (&field)[N])
{
    return QByteArray(field, N);
}
template <std::size_t N> QByteArray fieldBytes(const unsigned char (&field)[N])
{
    return QByteArray(reinterpret_cast<const char*>(field), N);
}

// Names the cases of a parameterised test after the `name` of each.
struct CaseName {
    template <class TestInfo> std::string operator()(const TestInfo& testCase) const
    {
        return testCase.param.name;
    }
};

// A message as a scene helper found it on a queue.
struct Message {
    QByteArray data;
    mq::MQMD md;
};

// The real relay against the embedded queue manager on a store of its own, with the demo queues
// TEMP, TEMP_TAGET1 and TEMP_TAGET2 defined, a map-backed window and a settable clock. When
// TWINFEED_MQI_LIBRARY names a library, the relay reaches the queue manager through that library
// instead; the scene helpers below always use the embedded one directly.
class RelayFixture : public ::testing::Test {
protected:
    static inline const std::string kSource = "TEMP";
    static inline const std::string kTarget1 = "TEMP_TAGET1";
    static inline const std::string kTarget2 = "TEMP_TAGET2";

    RelayFixture();

    // Puts data under md (MQMD_DEFAULT when none is given) and returns the descriptor as the
    // queue manager filled it in. Any length, also beyond the relay's buffer.
    mq::MQMD put(const std::string& queue, const QByteArray& data,
                 const mq::MQMD& md = mq::MQMD_DEFAULT);
    // Every message on the queue, in delivery order, left where it is.
    std::vector<Message> browse(const std::string& queue);
    // Removes the first message, if there is one.
    std::optional<Message> get(const std::string& queue);
    std::int64_t depth(const std::string& queue);

    QString logPath() const;
    // The bytes of the file at the log path; empty when there is none.
    QByteArray logBytes() const { return fileContents(logPath()); }
    static QByteArray fileContents(const QString& path);
    // DateTimeText of the clock now, as the window and the log show it.
    QString now() const;
    // A fixed text followed by DateTimeText: an alert or state line as the window shows it.
    QString stamped(const char* text) const { return QLatin1String(text) + now(); }

    // The relay's two states as the window shows them.
    void expectIdle() const;
    void expectRunning(int monitoringInterval) const;

    QTemporaryDir m_folder;
    std::string m_storePath;
    qmgr::QueueAdmin admin;
    std::unique_ptr<mq::LoadedMqi> m_library;
    mq::Mqi mqi;
    mq::MqiEntryPoints m_scene;
    MapPanel panel;
    SettableClock clock;
    engine::Relay relay;
};
