// SPDX-License-Identifier: Apache-2.0
// What an asynchronous consumer (MQCB, MQCTL START) costs: the CPU of a process whose consumer
// waits with no message, beside a thread waiting in MQGET (MQGMO_WAIT) for comparison, and the
// latency from a put in another process to the consumer's callback (median, 99th percentile,
// maximum), over puts spaced so that the consumer is asleep before each. The other process is
// this program, started with --put. Prints figures; asserts nothing.
//
// usage: bench_consumer [--idle-seconds N] [--puts N]

#include "mq/Mqi.h"
#include "qmgr/AsyncConsumers.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueAdmin.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mq;
using Clock = std::chrono::steady_clock;

namespace {

// Runs as either of two processes, chosen in main by --put. The parent defines a queue in a
// temporary store and samples its own CPU three times: unconnected, with a started consumer, and
// with a thread blocked in MQGET. It then restarts the consumer and launches itself as the putter,
// which finds the same store through the inherited environment. Each message is a timestamp in
// text, which the callback subtracts from its own clock reading. The results gather in a Received,
// shared under its mutex by the callback and main.
const MqiEntryPoints mqi = qmgr::embeddedEntryPoints();
constexpr char kQueue[] = "BENCH.CONSUMER";
// At the default 200 puts the gaps alone make the putting process last at least 4 seconds.
constexpr auto kGapBetweenPuts = std::chrono::milliseconds(20);

void check(MQLONG reason, const char* what)
{
    // Only the reason is looked at, so a completion with a warning ends the process too. In the
    // putting process, exit status 1 is what tells the parent that it failed.
    if (reason != MQRC_NONE) {
        std::fprintf(stderr, "%s failed: %s\n", what, reasonText(reason).c_str());
        std::exit(1);
    }
}

// steady_clock is the system's monotonic clock, the same in every process.
std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

MQHCONN connect()
{
    MQHCONN hconn = 0;
    MQLONG cc = 0, rc = 0;
    mqi.MQCONN(const_cast<char*>(""), &hconn, &cc, &rc);
    check(rc, "MQCONN");
    return hconn;
}

MQHOBJ open(MQHCONN hconn, MQLONG options)
{
    MQOD od = MQOD_DEFAULT;
    // Copies the 14 characters without the terminating null; the rest of the field stays as
    // MQOD_DEFAULT sets it.
    std::memcpy(od.ObjectName, kQueue, sizeof kQueue - 1);
    MQHOBJ hobj = 0;
    MQLONG cc = 0, rc = 0;
    mqi.MQOPEN(hconn, &od, options, &hobj, &cc, &rc);
    check(rc, "MQOPEN");
    return hobj;
}

// The other process: puts, each message carrying the moment it is put.
int putMessages(int count)
{
    MQHCONN hconn = connect();
    MQHOBJ hobj = open(hconn, MQOO_OUTPUT);
    for (int i = 0; i < count; ++i) {
        // The sleep comes before the stamp, so the gap is not part of the latency, and the first
        // put is spaced like the others.
        std::this_thread::sleep_for(kGapBetweenPuts);
        std::string stamp = std::to_string(nowNanoseconds());
        MQMD md = MQMD_DEFAULT;
        MQPMO pmo = MQPMO_DEFAULT;
        // Outside a unit of work the message is available at once; in syncpoint the consumer would
        // not see it before a commit.
        pmo.Options = MQPMO_NO_SYNCPOINT;
        MQLONG cc = 0, rc = 0;
        mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<MQLONG>(stamp.size()), stamp.data(), &cc,
                  &rc);
        check(rc, "MQPUT");
    }
    MQLONG cc = 0, rc = 0;
    mqi.MQDISC(&hconn, &cc, &rc);
    return 0;
}

// What the callback saw: the latency of each message.
struct Received {
    // Guards latenciesMs, which the callback fills while main waits on the condition variable.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<double> latenciesMs;
};

void consume(MQHCONN, PMQVOID, PMQVOID, PMQVOID buffer, MQCBC* context)
{
    if (context->Reason != MQRC_NONE)
        return;
    // Read first, so that parsing the stamp and waiting for the lock do not count as latency.
    const std::int64_t now = nowNanoseconds();
    // The put sends the digits without a terminating null, so the length has to come from the
    // context.
    std::string stamp(static_cast<const char*>(buffer),
                      static_cast<std::size_t>(context->BufferLength));
    auto* received = static_cast<Received*>(context->CallbackArea);
    std::lock_guard lock(received->mutex);
    // The subtraction is done in whole nanoseconds and only the difference becomes a double:
    // 1500000 ns gives 1.5 ms.
    received->latenciesMs.push_back(static_cast<double>(now - std::stoll(stamp)) / 1e6);
    received->changed.notify_all();
}

void registerAndStart(MQHCONN hconn, MQHOBJ hobj, Received& received)
{
    MQCBD cbd = MQCBD_DEFAULT;
    cbd.CallbackFunction = reinterpret_cast<MQPTR>(&consume);
    // The callback writes through this pointer, so received must outlive the consumption.
    cbd.CallbackArea = &received;
    MQMD md = MQMD_DEFAULT;
    MQGMO gmo = MQGMO_DEFAULT;
    gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
    // With a limited wait the consumer could be called just to hear that no message came, which
    // would disturb the idle figure.
    gmo.WaitInterval = MQWI_UNLIMITED;
    auto& consumers = qmgr::AsyncConsumers::instance();
    check(consumers.callback(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo), "MQCB");
    MQCTLO ctlo = MQCTLO_DEFAULT;
    check(consumers.control(hconn, MQOP_START, &ctlo), "MQCTL START");
}

// Leaves the consumer registered: main later starts it again without another MQCB.
void stop(MQHCONN hconn)
{
    MQCTLO ctlo = MQCTLO_DEFAULT;
    check(qmgr::AsyncConsumers::instance().control(hconn, MQOP_STOP, &ctlo), "MQCTL STOP");
}

// The process's CPU time over a wall-clock span, as a share of one core, in percent.
double cpuPercentOver(std::chrono::seconds span)
{
    // std::clock counts the CPU of all the process's threads, so work on background threads is
    // included: 0.05 s of CPU over 5 s gives 1 %, and two busy cores would give about 200 %.
    const std::clock_t cpuBefore = std::clock();
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(span);
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    return 100.0 * cpu / wall;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    auto option = [&](const char* name, int fallback) {
        // An absent option, or one with no value after it, gives the fallback; text that is not a
        // number gives 0.
        const int at = static_cast<int>(arguments.indexOf(name));
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };
    // Decided before the store is set up, so the putting process keeps the parent's store instead
    // of making its own.
    if (arguments.contains("--put"))
        return putMessages(option("--put", 1));
    const auto idleSpan = std::chrono::seconds(option("--idle-seconds", 5));
    const int puts = option("--puts", 200);

    QTemporaryDir folder;
    const std::string store = folder.filePath("bench.db").toStdString();
    // Set before the first MQCONN and before the putting process starts, which inherits it.
    qputenv("TWINFEED_QM_STORE", store.c_str());
    check(qmgr::QueueAdmin(store).defineQueue(kQueue), "define");

    const double baseline = cpuPercentOver(idleSpan);

    MQHCONN hconn = connect();
    MQHOBJ hobj = open(hconn, MQOO_INPUT_SHARED);
    Received received;
    registerAndStart(hconn, hobj, received);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // settled
    const double consumerIdle = cpuPercentOver(idleSpan);
    // Stopped so that the consumer adds nothing to the MQGET figure; its connection stays open.
    stop(hconn);

    // A get waiting on a thread of its own, on a connection of its own.
    double getIdle = 0;
    {
        std::thread getter([&] {
            MQHCONN other = connect();
            MQHOBJ input = open(other, MQOO_INPUT_SHARED);
            MQMD md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            gmo.Options = MQGMO_WAIT | MQGMO_NO_SYNCPOINT;
            // Must outlast the measurement: for 5 s the wait is 7000 ms, while main sleeps 1 s and
            // then measures for 5 s.
            gmo.WaitInterval = static_cast<MQLONG>(
                std::chrono::duration_cast<std::chrono::milliseconds>(idleSpan).count() + 2000);
            char buffer[64];
            MQLONG length = 0, cc = 0, rc = 0;
            mqi.MQGET(other, input, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
            mqi.MQDISC(&other, &cc, &rc);
        });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        getIdle = cpuPercentOver(idleSpan);
        getter.join();
    }

    // Latency: another process puts, the consumer is called.
    check(qmgr::AsyncConsumers::instance().control(hconn, MQOP_START, &MQCTLO_DEFAULT),
          "MQCTL START");
    QProcess putter;
    putter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    putter.start(QCoreApplication::applicationFilePath(), {"--put", QString::number(puts)});
    if (!putter.waitForFinished(-1) || putter.exitCode() != 0) {
        std::fprintf(stderr, "the putting process failed\n");
        return 1;
    }
    {
        std::unique_lock lock(received.mutex);
        // The last callbacks may come after the putter has exited. On timeout the run goes on with
        // what arrived, and the exit status shows the shortfall.
        received.changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return static_cast<int>(received.latenciesMs.size()) >= puts;
        });
    }
    // The lock is released by now, so a callback still running can take it and finish.
    stop(hconn);
    MQLONG cc = 0, rc = 0;
    mqi.MQDISC(&hconn, &cc, &rc);

    std::lock_guard lock(received.mutex);
    std::printf("idle CPU, %lld s each, %% of one core:\n",
                static_cast<long long>(idleSpan.count()));
    std::printf("  process without a connection   %.3f %%\n", baseline);
    std::printf("  a started consumer, no message %.3f %%\n", consumerIdle);
    std::printf("  a thread in MQGET's wait       %.3f %%\n", getIdle);
    if (received.latenciesMs.empty()) {
        std::printf("no message reached the consumer\n");
        return 1;
    }
    std::printf("put in another process to callback, %zu of %d puts, %lld ms apart:\n",
                received.latenciesMs.size(), puts, static_cast<long long>(kGapBetweenPuts.count()));
    std::printf("  median %.3f ms, 99th percentile %.3f ms, maximum %.3f ms\n",
                percentile(received.latenciesMs, 0.5), percentile(received.latenciesMs, 0.99),
                percentile(received.latenciesMs, 1.0));
    return static_cast<int>(received.latenciesMs.size()) == puts ? 0 : 1;
}
