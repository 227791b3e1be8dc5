// SPDX-License-Identifier: Apache-2.0
// What a relayed message costs the twinfeed process, headless against the window under Qt's
// offscreen platform, in the same run: CPU time per message (all of it, and the share of the
// threads beside the relay's own, the store's checkpointer) and peak resident memory, over a
// source queue of N messages relayed at --interval 1. Prints the median of each over the rounds.
// With "modes", the relay's modes headless instead, on a backlog of 20000 messages of 40 bytes at
// --interval 1: messages per second (relayed, from the first record in the log to the last) and
// CPU per message (all of the process's, its start too) of each, and their ratios to today's.
//
//   bench_program [MESSAGES] [ROUNDS]      (default 5000 messages, 3 rounds)
//   bench_program modes [ROUNDS]           (default 3 rounds)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

struct Cost {
    double cpuPerMessageUs = 0;
    double otherThreadsPerMessageUs = 0;
    double peakRssMiB = 0;
    double wallPerMessageUs = 0;
};

QByteArray queueTool(const QProcessEnvironment& environment, const QStringList& arguments,
                     const QByteArray& input = {})
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(TWINFEED_QM_TOOL, arguments);
    tool.write(input);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        qFatal("twinfeed-qm %s failed: %s", qPrintable(arguments.join(' ')),
               tool.readAllStandardError().constData());
    return tool.readAllStandardOutput().trimmed();
}

// utime + stime from a /proc stat file, in seconds.
double cpuSeconds(const QString& statPath)
{
    QFile stat(statPath);
    if (!stat.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(statPath));
    const QByteArray line = stat.readAll();
    // The fields after the command name in parentheses; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The CPU seconds of the process's threads but its main one, the relay's.
double otherThreadsCpu(qint64 pid)
{
    double seconds = 0;
    for (const QString& thread :
         QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (thread != QString::number(pid))
            seconds += cpuSeconds(QString("/proc/%1/task/%2/stat").arg(pid).arg(thread));
    }
    return seconds;
}

// utime + stime of a running process, in seconds, and its peak resident set in MiB.
std::pair<double, double> processCost(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/%lld", pid);
    const double cpu = cpuSeconds(QString("/proc/%1/stat").arg(pid));
    double peak = 0;
    for (const QByteArray& entry : status.readAll().split('\n')) {
        if (entry.startsWith("VmHWM:"))
            peak = entry.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return {cpu, peak};
}

// How long the relay took from its first record in the log to its last, the messages of the
// first records left out: the rate of relaying, without the program's start. The log is read
// as it grows, every millisecond, which touches neither the store nor the relay.
double relayingSeconds(const QString& logPath, int messages)
{
    QFile log(logPath);
    QElapsedTimer clock;
    clock.start();
    qint64 first = -1;
    int firstRecords = 0;
    int records = 0;
    QByteArray partial;
    while (records < messages) {
        if (clock.elapsed() > 600000)
            qFatal("the relay did not log %d records in ten minutes", messages);
        if (!log.isOpen() && !log.open(QIODevice::ReadOnly)) {
            QThread::msleep(1);
            continue;
        }
        partial += log.readAll();
        const qsizetype end = partial.lastIndexOf('\n') + 1;
        records += int(partial.left(end).count("|benchmark message "));
        partial.remove(0, end);
        if (first < 0 && records > 0) {
            first = clock.nsecsElapsed();
            firstRecords = records;
        }
        if (records < messages)
            QThread::msleep(1);
    }
    if (records == firstRecords)
        return 1e-9; // all in the first read: too fast to time
    return double(clock.nsecsElapsed() - first) / 1e9 * messages / (records - firstRecords);
}

// One way of running the relay: its options beyond the common ones, and the backlog's.
struct Run {
    const char* name;
    QStringList options;
    bool persistent = false;
    bool headless = true;
};

Cost relay(const Run& run, int messages, int length = 0)
{
    QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TWINFEED_QM_STORE", folder.filePath("qmgr.db"));
    environment.insert("XDG_STATE_HOME", folder.path());
    environment.remove("XDG_RUNTIME_DIR");
    for (const char* queue : {"TEMP", "TEMP_TAGET1", "TEMP_TAGET2"})
        queueTool(environment, {"define", queue, "--max-depth", "999999"});
    QByteArray lines;
    for (int i = 0; i < messages; ++i) {
        const QByteArray line =
            "benchmark message " + QByteArray::number(i) + " of a typical length";
        lines += (length > 0 ? line.leftJustified(length, '.', true) : line) + '\n';
    }
    queueTool(environment, {"put", "TEMP", "--persistence", run.persistent ? "yes" : "no"}, lines);

    QStringList arguments = {
        "--start",      "--interval", "1", "--log", folder.filePath("relay.log"),
        "--clear-time", "9:59"};
    arguments += run.options;
    const bool headless = run.headless;
    if (headless)
        arguments << "--headless";
    else
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(TWINFEED_PROGRAM, arguments);
    if (!program.waitForStarted())
        qFatal("twinfeed did not start");
    const double seconds = relayingSeconds(folder.filePath("relay.log"), messages);
    while (queueTool(environment, {"depth", "TEMP"}) != "0")
        QThread::msleep(50);
    const auto [cpu, peak] = processCost(program.processId());
    const double others = otherThreadsCpu(program.processId());
    ::kill(pid_t(program.processId()), SIGTERM);
    program.waitForFinished(10000);
    return {cpu * 1e6 / messages, others * 1e6 / messages, peak, seconds * 1e6 / messages};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// The modes table: each mode once per round, in turn, so that the machine's load falls alike on
// all; medians over the rounds, ratios to today's mode.
int modes(int rounds)
{
    constexpr int kBacklog = 20000;
    constexpr int kLength = 40;
    const Run runs[] = {
        {"today's mode", {}},
        {"--syncpoint", {"--syncpoint"}},
        {"--syncpoint --batch 100", {"--syncpoint", "--batch", "100"}},
        {"--batch 100", {"--batch", "100"}},
        {"--syncpoint --batch 100, persistent", {"--syncpoint", "--batch", "100"}, true},
    };
    constexpr std::size_t kRuns = std::size(runs);
    std::vector<double> rate[kRuns], cpu[kRuns];
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < kRuns; ++i) {
            const Cost cost = relay(runs[i], kBacklog, kLength);
            rate[i].push_back(1e6 / cost.wallPerMessageUs);
            cpu[i].push_back(cost.cpuPerMessageUs);
            std::printf("round %d %-37s %8.0f messages/s, CPU %6.1f us/message\n", round + 1,
                        runs[i].name, rate[i].back(), cpu[i].back());
            std::fflush(stdout);
        }
    }
    std::printf("\nheadless, %d messages of %d bytes, --interval 1, medians of %d rounds:\n",
                kBacklog, kLength, rounds);
    std::printf("  %-37s %12s %14s %12s %12s\n", "mode", "messages/s", "CPU us/message",
                "rate ratio", "CPU ratio");
    for (std::size_t i = 0; i < kRuns; ++i)
        std::printf("  %-37s %12.0f %14.1f %12.2f %12.2f\n", runs[i].name, median(rate[i]),
                    median(cpu[i]), median(rate[i]) / median(rate[0]),
                    median(cpu[i]) / median(cpu[0]));
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const bool modesTable = argc > 1 && QByteArray(argv[1]) == "modes";
    const int messages = modesTable ? 1 : argc > 1 ? std::atoi(argv[1]) : 5000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (messages < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_program [MESSAGES] [ROUNDS] | modes [ROUNDS]\n");
        return 2;
    }
    if (modesTable)
        return modes(rounds);
    std::vector<double> cpu[2], others[2], rss[2], wall[2];
    for (int round = 0; round < rounds; ++round) {
        for (const bool headless : {true, false}) {
            const Cost cost = relay({"", {}, false, headless}, messages);
            cpu[headless].push_back(cost.cpuPerMessageUs);
            others[headless].push_back(cost.otherThreadsPerMessageUs);
            rss[headless].push_back(cost.peakRssMiB);
            wall[headless].push_back(cost.wallPerMessageUs);
            std::printf("round %d %-9s CPU %6.1f us/message (other threads %4.1f), peak RSS %5.1f "
                        "MiB, wall %6.1f us/message\n",
                        round + 1, headless ? "headless" : "window", cost.cpuPerMessageUs,
                        cost.otherThreadsPerMessageUs, cost.peakRssMiB, cost.wallPerMessageUs);
            std::fflush(stdout);
        }
    }
    std::printf("\n%d messages at --interval 1, medians of %d rounds:\n", messages, rounds);
    std::printf("  headless: CPU %6.1f us/message (other threads %4.1f), peak RSS %5.1f MiB\n",
                median(cpu[1]), median(others[1]), median(rss[1]));
    std::printf("  window:   CPU %6.1f us/message (other threads %4.1f), peak RSS %5.1f MiB "
                "(offscreen)\n",
                median(cpu[0]), median(others[0]), median(rss[0]));
    std::printf("  window / headless: CPU %.2f, peak RSS %.2f\n", median(cpu[0]) / median(cpu[1]),
                median(rss[0]) / median(rss[1]));
    return 0;
}
