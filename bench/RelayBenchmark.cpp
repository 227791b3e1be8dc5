// SPDX-License-Identifier: Apache-2.0
// The relay engine against the embedded queue manager, 10000 messages a run: the monitoring tick
// called in a loop (in each of the relay's modes, per message relayed), then the relay driven by
// its own 1 ms timer beside an empty timer of the same kind, whose rate is the most that any work
// on the timer could reach and whose CPU time per expiry is what the timer's sleep and wake cost.

#include "engine/Relay.h"
#include "engine/RelayDefaults.h"
#include "engine/RelayPanel.h"
#include "engine/SystemClock.h"
#include "mq/Mqi.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"
#include "qmgr/SqliteSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

using engine::Field;
using engine::Timer;

constexpr int kMessages = 10000;
constexpr int kTimerInterval = 1;
const QByteArray kPayload(100, 'p');

// The window as far as a run needs it: the fields the steps read, the values they show kept as a
// window keeps them until it draws them, and the monitoring timer as a real timer.
class BenchPanel final : public engine::RelayPanel {
public:
    explicit BenchPanel(const QString& folder)
        : m_fields{{Field::SourceQueue, engine::defaultText(Field::SourceQueue)},
                   {Field::Target1Queue, engine::defaultText(Field::Target1Queue)},
                   {Field::Target2Queue, engine::defaultText(Field::Target2Queue)},
                   {Field::MonitoringInterval, QString::number(kTimerInterval)},
                   {Field::LogPath, QDir(folder).filePath(QStringLiteral("twinfeed.log"))}}
    {
        m_monitoringTimer.setTimerType(Qt::PreciseTimer);
    }

    QString field(Field field) const override { return m_fields.value(field); }
    void setField(Field field, const QString& text) override { m_fields[field] = text; }
    bool auxiliaryDisconnect() const override { return false; }
    void showResult(const std::optional<engine::CallResult>& result) override { m_result = result; }
    void showAlert(const std::optional<engine::StampedNotice>& alert) override { m_alert = alert; }
    void showCount(mq::MQLONG count) override { m_count = count; }
    void showState(const std::optional<engine::StampedNotice>& state) override { m_state = state; }
    void showMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length) override
    {
        m_md = md;
        m_data = data.toByteArray();
        m_length = length;
    }
    void clearHeader() override {}
    void setEnabled(engine::Command, bool) override {}
    void setInterval(Timer timer, int milliseconds) override
    {
        if (timer != Timer::Monitoring)
            return;
        if (milliseconds > 0)
            m_monitoringTimer.start(milliseconds);
        else
            m_monitoringTimer.stop();
    }
    void setFocus(Field) override {}
    void showHint(const QString&, const QString&) override {}

    QTimer& monitoringTimer() { return m_monitoringTimer; }

private:
    QMap<Field, QString> m_fields;
    std::optional<engine::CallResult> m_result;
    std::optional<engine::StampedNotice> m_alert;
    mq::MQLONG m_count = 0;
    std::optional<engine::StampedNotice> m_state;
    mq::MQMD m_md = mq::MQMD_DEFAULT;
    QByteArray m_data;
    mq::MQLONG m_length = 0;
    QTimer m_monitoringTimer;
};

// A store of its own with the three demo queues, kMessages + 1 messages on the source (Start
// relays one itself) and a relay ready to start.
class Scene {
public:
    Scene()
        : m_store(useStoreIn(m_folder)), m_admin(m_store), m_mqi(qmgr::embeddedEntryPoints()),
          m_panel(m_folder.path()), m_relay(m_panel, m_mqi, m_clock)
    {
        qmgr::QueueAttributes deep;
        deep.maxQDepth = 2 * kMessages;
        for (const char* queue : {"TEMP", "TEMP_TAGET1", "TEMP_TAGET2"})
            m_admin.defineQueue(queue, deep);
        fillSource(kMessages + 1);
    }

    engine::Relay& relay() { return m_relay; }
    BenchPanel& panel() { return m_panel; }
    bool allRelayed() const { return relayed() == kMessages + 1; }
    mq::MQLONG relayed() const { return m_relay.state().MessageCount; }

private:
    static std::string useStoreIn(const QTemporaryDir& folder)
    {
        const std::string path = folder.filePath(QStringLiteral("qmgr.db")).toStdString();
        ::setenv("TWINFEED_QM_STORE", path.c_str(), 1);
        return path;
    }

    void fillSource(int count)
    {
        const mq::MqiEntryPoints mqi = qmgr::embeddedEntryPoints();
        mq::MQCHAR name[mq::MQ_Q_MGR_NAME_LENGTH] = {};
        mq::MQHCONN hconn = 0;
        mq::MQHOBJ hobj = 0;
        mq::MQLONG compCode = 0;
        mq::MQLONG reason = 0;
        mqi.MQCONN(name, &hconn, &compCode, &reason);
        mq::MQOD od = mq::MQOD_DEFAULT;
        std::memcpy(od.ObjectName, "TEMP", 4);
        mqi.MQOPEN(hconn, &od, mq::MQOO_OUTPUT, &hobj, &compCode, &reason);
        QByteArray data = kPayload;
        for (int i = 0; i < count; ++i) {
            mq::MQMD md = mq::MQMD_DEFAULT;
            mq::MQPMO pmo = mq::MQPMO_DEFAULT;
            mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<mq::MQLONG>(data.size()), data.data(),
                      &compCode, &reason);
        }
        mqi.MQCLOSE(hconn, &hobj, mq::MQCO_NONE, &compCode, &reason);
        mqi.MQDISC(&hconn, &compCode, &reason);
    }

    QTemporaryDir m_folder;
    std::string m_store;
    qmgr::QueueAdmin m_admin;
    mq::Mqi m_mqi;
    BenchPanel m_panel;
    engine::SystemClock m_clock;
    engine::Relay m_relay;
};

// The modes that a tick runs in, by the benchmark's argument.
struct Mode {
    const char* name;
    engine::RelayModes modes;
};

Mode mode(std::int64_t index)
{
    using engine::RelayModes;
    constexpr auto kExactlyOnce = RelayModes::Delivery::ExactlyOnce;
    RelayModes syncpoint;
    syncpoint.delivery = kExactlyOnce;
    RelayModes batch;
    batch.batch = 100;
    RelayModes both = syncpoint;
    both.batch = 100;
    const Mode modes[] = {{"today's mode", {}},
                          {"--syncpoint", syncpoint},
                          {"--syncpoint --batch 100", both},
                          {"--batch 100", batch}};
    return modes[index];
}

// One iteration is one monitoring tick: browse, two puts, get and log line of one message in
// today's mode; a unit of work of one message or of a batch of 100 with --syncpoint. The items
// are the messages relayed, so that the time per item is the time per message.
void BM_RelayTick(benchmark::State& state)
{
    Scene scene;
    const Mode relayMode = mode(state.range(0));
    scene.relay().setModes(relayMode.modes);
    scene.relay().start();
    scene.panel().monitoringTimer().stop(); // no event loop runs here; the loop below is the timer
    const mq::MQLONG before = scene.relayed();
    for (auto _ : state)
        scene.relay().monitoringTick();
    if (!scene.allRelayed())
        state.SkipWithError("not every message was relayed");
    state.SetItemsProcessed(scene.relayed() - before);
    state.SetLabel(relayMode.name);
}
BENCHMARK(BM_RelayTick)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMessages)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RelayTick)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(kMessages / 100)
    ->Repetitions(5)
    ->Unit(benchmark::kMicrosecond);

// Runs the event loop until done() holds and returns the seconds it took.
double runLoopUntil(QTimer& timer, const std::function<bool()>& done)
{
    QEventLoop loop;
    const QMetaObject::Connection check = QObject::connect(&timer, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    loop.exec();
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    QObject::disconnect(check);
    return seconds;
}

// The rate of the run, and the CPU time that the process spent in it per message (its own and
// its store's checkpointer's: what the message costs the machine).
void report(benchmark::State& state, double seconds, std::clock_t cpuStart)
{
    state.SetIterationTime(seconds);
    state.counters["expiries_per_second"] = kMessages / seconds;
    state.counters["cpu_us_per_expiry"] =
        double(std::clock() - cpuStart) * 1e6 / CLOCKS_PER_SEC / kMessages;
}

// The relay on its own monitoring timer, armed by Start at a monitoring interval of 1 ms.
void BM_RelayOnTimer(benchmark::State& state)
{
    for (auto _ : state) {
        Scene scene;
        QTimer& timer = scene.panel().monitoringTimer();
        engine::Relay& relay = scene.relay();
        QObject::connect(&timer, &QTimer::timeout, [&] { relay.monitoringTimerExpired(); });
        const std::clock_t cpuStart = std::clock();
        relay.start();
        report(state, runLoopUntil(timer, [&] { return scene.allRelayed(); }), cpuStart);
        relay.stop();
    }
}
BENCHMARK(BM_RelayOnTimer)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same kind of timer doing nothing: the rate that the timer itself allows.
void BM_EmptyTimer(benchmark::State& state)
{
    for (auto _ : state) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        int expiries = 0;
        const std::clock_t cpuStart = std::clock();
        timer.start(kTimerInterval);
        report(state, runLoopUntil(timer, [&] { return ++expiries == kMessages; }), cpuStart);
    }
}
BENCHMARK(BM_EmptyTimer)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qmgr::configureSqliteForProgram(); // as the programs do
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
