// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "MapPanel.h"
#include "SettableClock.h"

#include "QueueScene.h"

#include "engine/Relay.h"
#include "mq/LoadedMqi.h"
#include "mq/Mqi.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

// The real relay against the embedded queue manager of the test's own scene, with a map-backed
// window and a settable clock. When TWINFEED_MQI_LIBRARY names a library, the relay reaches the
// queue manager through that library instead; the scene helpers always use the embedded one.
class RelayFixture : public ::testing::Test, public QueueScene {
protected:
    RelayFixture();
    // The relay through the MQI library at libraryPath instead.
    explicit RelayFixture(const std::string& libraryPath);

    QString logPath() const;
    // The bytes of the file at the log path; empty when there is none.
    QByteArray logBytes() const { return fileContents(logPath()); }
    static QByteArray fileContents(const QString& path);
    // DateTimeText of the clock now, as the window and the log show it.
    QString now() const;
    // A fixed text followed by DateTimeText: an alert or state line as the window shows it.
    QString stamped(const char* text) const { return QLatin1String(text) + now(); }
    // What an alert line says after its time of the message, of `length` bytes, that target 2
    // missed: " target 2 missed: PutDate PutTime, N bytes".
    static QString missedByTarget2(const mq::MQMD& md, int length);

    // The relay's two states as the window shows them.
    void expectIdle() const;
    void expectRunning(int monitoringInterval) const;

    std::unique_ptr<mq::LoadedMqi> m_library;
    mq::Mqi mqi;
    MapPanel panel;
    SettableClock clock;
    engine::Relay relay;
};
