// The CPU time that the relay costs per message with the real main window on screen (Qt's
// offscreen platform) against the same relay writing into a plain map: the difference is what the
// window spends on setting texts and repainting. The relay runs on its own 1 ms timer over 3000
// messages a run, as the program does.

#include "engine/Clock.h"
#include "engine/Relay.h"
#include "engine/RelayPanel.h"
#include "mq/Mqi.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace {

using engine::Control;
using engine::Timer;

constexpr int kMessages = 3000;
const QByteArray kPayload(100, 'p');

// The window as far as a relay needs it, in a map, with Timer1 as a real timer.
class MapPanel final : public engine::RelayPanel {
public:
    explicit MapPanel(const QString& logPath)
        : m_texts{{Control::txtQueue, QStringLiteral("TEMP")},
                  {Control::txtQueue1, QStringLiteral("TEMP_TAGET1")},
                  {Control::txtQueue2, QStringLiteral("TEMP_TAGET2")},
                  {Control::monInterval, QStringLiteral("1")},
                  {Control::txtlogpath, logPath}}
    {
        m_timer1.setTimerType(Qt::PreciseTimer);
    }

    QString text(Control control) const override { return m_texts.value(control); }
    void setText(Control control, const QString& text) override { m_texts[control] = text; }
    void setEnabled(Control, bool) override {}
    bool isTicked(Control) const override { return false; }
    void setInterval(Timer timer, int milliseconds) override
    {
        if (timer != Timer::Timer1)
            return;
        if (milliseconds > 0)
            m_timer1.start(milliseconds);
        else
            m_timer1.stop();
    }
    void setFocus(Control) override {}
    void showHint(const QString&, const QString&) override {}

    QTimer& timer1() { return m_timer1; }

private:
    QMap<Control, QString> m_texts;
    QTimer m_timer1;
};

// A store of its own with the demo queues and kMessages + 1 messages on the source (Start relays
// one itself).
class Store {
public:
    Store() : m_admin(useStoreIn(m_folder))
    {
        qmgr::QueueAttributes deep;
        deep.maxQDepth = 2 * kMessages;
        for (const char* queue : {"TEMP", "TEMP_TAGET1", "TEMP_TAGET2"})
            m_admin.defineQueue(queue, deep);
        fillSource(kMessages + 1);
    }

    QString logPath() const { return m_folder.filePath(QStringLiteral("twinfeed.log")); }

private:
    static std::string useStoreIn(const QTemporaryDir& folder)
    {
        const std::string path = folder.filePath(QStringLiteral("qmgr.db")).toStdString();
        ::setenv("TWINFEED_QM_STORE", path.c_str(), 1);
        return path;
    }

    static void fillSource(int count)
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
            std::memcpy(md.Format, "MQSTR   ", 8);
            mq::MQPMO pmo = mq::MQPMO_DEFAULT;
            mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<mq::MQLONG>(data.size()), data.data(),
                      &compCode, &reason);
        }
        mqi.MQCLOSE(hconn, &hobj, mq::MQCO_NONE, &compCode, &reason);
        mqi.MQDISC(&hconn, &compCode, &reason);
    }

    QTemporaryDir m_folder;
    qmgr::QueueAdmin m_admin;
};

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until every message is relayed; reports the CPU time per message.
void relayAll(benchmark::State& state, engine::Relay& relay)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (relay.state().MessageCount == kMessages + 1)
            loop.quit();
    });
    check.start(10);
    QElapsedTimer elapsed;
    const double cpu = cpuSeconds();
    elapsed.start();
    relay.start();
    loop.exec();
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    state.counters["cpu_us_per_message"] = (cpuSeconds() - cpu) * 1e6 / kMessages;
    relay.stop();
}

// The relay writing into the real main window, shown.
void BM_WindowRelayOnTimer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        const mq::Mqi mqi(qmgr::embeddedEntryPoints());
        const engine::SystemClock clock;
        ui::MainWindow window;
        engine::Relay relay(window, mqi, clock);
        window.attach(relay);
        window.findChild<QLineEdit*>("monInterval")->setText(QStringLiteral("1"));
        window.findChild<QLineEdit*>("txtlogpath")->setText(store.logPath());
        window.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        relayAll(state, relay);
    }
}
BENCHMARK(BM_WindowRelayOnTimer)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same relay writing into a map: the cost without a window.
void BM_MapRelayOnTimer(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Store store;
        const mq::Mqi mqi(qmgr::embeddedEntryPoints());
        const engine::SystemClock clock;
        MapPanel panel(store.logPath());
        engine::Relay relay(panel, mqi, clock);
        QObject::connect(&panel.timer1(), &QTimer::timeout, [&] { relay.timer1Expired(); });
        state.ResumeTiming();
        relayAll(state, relay);
    }
}
BENCHMARK(BM_MapRelayOnTimer)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
