// SPDX-License-Identifier: Apache-2.0
// The restart after faults, told from the panel alone: a fault stop is followed by an ordinary
// Start after the delay; the operator's Stop and the daily clear's own stop are not faults.

#include "QueueScene.h"

#include "app/HeadlessPanel.h"
#include "app/Restarter.h"
#include "engine/Clock.h"
#include "engine/Relay.h"
#include "mq/Mqi.h"
#include "qmgr/EmbeddedMqi.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using engine::Field;

// Drives a real relay on the embedded queue manager and watches how the restarter reacts when it
// stops. The fixture puts the restarter between the relay and a headless panel, and records its
// started and stopped signals. The tests cause a stop by inhibiting a queue, by an operator's Stop
// or by the daily clear, let the event loop run, then compare the signals with the log's START
// lines and the queue depths.
class Clock final : public engine::Clock {
public:
    QDateTime now() const override { return m_now; }
    // Stands still until a test sets it: it begins ten seconds before 07:00, and the clear test
    // moves it to 07:00:10.
    QDateTime m_now{QDate(2026, 12, 22), QTime(6, 59, 50)};
};

class RestarterTest : public ::testing::Test {
protected:
    RestarterTest()
    {
        // Set before the panel, restarter and relay are made, so a lookup during their
        // construction already finds the scene's folder.
        qputenv("XDG_STATE_HOME", scene.path().toLocal8Bit());
        panel = std::make_unique<app::HeadlessPanel>();
        panel->setField(Field::LogPath, scene.path("relay.log"));
        panel->setField(Field::LogCopyPath, scene.path("copy.log"));
        restarter = std::make_unique<app::Restarter>(*panel, 1);
        relay = std::make_unique<engine::Relay>(*restarter, mqi, clock);
        // The relay is built on the restarter, so the restarter can learn of the relay only
        // afterwards.
        restarter->attach(*relay);
        QObject::connect(restarter.get(), &app::Restarter::started, [this] { ++started; });
        QObject::connect(restarter.get(), &app::Restarter::stopped,
                         [this](bool fault) { stops.push_back(fault); });
    }

    int startLines() const
    {
        // A log that cannot be opened, such as one not yet written, counts as 0 lines.
        QFile log(scene.path("relay.log"));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("START EXECUTION")) : 0;
    }
    void setPut(const char* queue, bool enabled)
    {
        // Reads the queue's present attributes first, so that altering it changes only inhibitPut.
        qmgr::QueueInfo info;
        ASSERT_EQ(scene.admin().queueInfo(queue, info), mq::MQRC_NONE);
        info.attributes.inhibitPut = enabled ? mq::MQQA_PUT_ALLOWED : mq::MQQA_PUT_INHIBITED;
        ASSERT_EQ(scene.admin().alterQueue(queue, info.attributes), mq::MQRC_NONE);
    }

    // Members are destroyed in reverse order: the relay goes before the restarter, panel and clock
    // it works with.
    QueueScene scene;
    const mq::Mqi mqi{qmgr::embeddedEntryPoints()};
    Clock clock;
    std::unique_ptr<app::HeadlessPanel> panel;
    std::unique_ptr<app::Restarter> restarter;
    std::unique_ptr<engine::Relay> relay;
    int started = 0;
    std::vector<bool> stops;
};

TEST_F(RestarterTest, AFaultStopIsFollowedByAnOrdinaryStartAfterTheDelay)
{
    setPut("TEMP_TAGET1", false);
    scene.put("TEMP", "refused, then relayed");
    relay->start();
    QTest::qWait(0);
    EXPECT_EQ(stops, std::vector<bool>{true});
    EXPECT_EQ(started, 0) << "a Start that ended idle never ran";
    EXPECT_EQ(startLines(), 1);

    // Puts are allowed again before the event loop runs on, so the restart finds the target open
    // and relays the waiting message.
    setPut("TEMP_TAGET1", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return started == 1; }, 5000));
    EXPECT_EQ(scene.depth("TEMP_TAGET1"), 1);
    EXPECT_EQ(startLines(), 2) << "the restart is a Start with its START line";
    EXPECT_EQ(scene.depth("TEMP"), 0);
}

TEST_F(RestarterTest, TheOperatorsStopIsNotAFault)
{
    relay->start();
    QTest::qWait(0);
    EXPECT_EQ(started, 1);
    relay->stop();
    restarter->operatorStopped();
    // Has to outlast the restart delay, or the missing Start would prove nothing.
    QTest::qWait(1500);
    EXPECT_EQ(stops, std::vector<bool>{false});
    EXPECT_EQ(startLines(), 1) << "no Start after the operator's Stop";
}

TEST_F(RestarterTest, TheDailyClearsOwnStopIsNotAFault)
{
    relay->start();
    QTest::qWait(0);
    clock.m_now.setTime(QTime(7, 0, 10));
    relay->clearTimerExpired(); // the clear: Stop, copy, purge, Start in one step
    QTest::qWait(0);
    EXPECT_TRUE(QFile::exists(scene.path("copy.log"))) << "the clear ran";
    EXPECT_EQ(stops, std::vector<bool>{});
    EXPECT_EQ(started, 2) << "the clear's Start is a Start";
}

} // namespace
