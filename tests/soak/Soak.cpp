// SPDX-License-Identifier: Apache-2.0
// twinfeed-soak: relays seeded messages through the real programs while killing the relay with
// SIGKILL at random moments and flapping the queue manager, then accounts for every message.
//
// It seeds N unique messages ("soak 0000001", ...) on TEMP of a store of its own, runs the relay
// on them, kills it K times (restarting it each time), stops and starts the queue manager with
// twinfeed-qm now and then while the relay runs, lets a last relay empty the source, drains both
// targets and reads the activity log. Then it prints one line:
//
//   seed (of the random moments, to run the same again) seeded kills flaps bad-exits lost1 lost2
//   dup1 dup2 unexpected order1 order2 log-missing log-doubled log-unreadable store
//
// What the figures count, under the relay's at-least-once delivery:
// - bad-exits: relay runs that ended before their kill (a crash, a sanitizer's report), and a
//   last run that did not end its SIGTERM with exit status 0.
// - lostN: seeded messages of which target N holds no copy.
// - dupN: the copies on target N beyond the first of each message. A kill, or a queue manager
//   stop, between a put and the removing get leaves the message on the source, so it is put again:
//   allowed.
// - unexpected: copies on either target that are not a seeded message, and log records of
//   messages that were never seeded.
// - orderN: one relay at a time takes the source's first message, so each target receives the
//   messages in seeding order, a message's further copies right after its first. A copy whose
//   number is lower than that of the copy before it on the same target is one order violation
//   (so is a late duplicate: m, m+1, m).
// - log-missing: messages on target 1 without a record in the log. The record is written once
//   target 1 holds the copy and before the removing get, so every copy that was followed by its
//   removal has one; log-doubled: messages with more records than copies on target 1 (a record
//   is written only after a put to target 1 that completed, so there are never more).
// - log-unreadable: log bytes that are no record (a torn or foreign line).
// - store: the result of PRAGMA integrity_check on the store afterwards ("ok").
//
// With --syncpoint the relay runs each tick as one unit of work (with --batch N, up to N messages
// each): killed, or its queue manager stopped, at any moment, it leaves every message once on each
// target or still on the source, so dupN must be 0. Its records are written before the commit:
// log-doubled counts records of messages that a kill made it relay again, which it allows.
//
// Exit status 0 when nothing was lost and nothing unexpected came, every relay ended as it should,
// the order and the log hold and the store is whole; 1 otherwise; 2 on a usage error or when a
// program could not be run.

#include "files/LogReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

const QString kSource = QStringLiteral("TEMP");
const QString kTarget1 = QStringLiteral("TEMP_TAGET1");
const QString kTarget2 = QStringLiteral("TEMP_TAGET2");

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QByteArray messageText(int number)
{
    return "soak " + QByteArray::number(number).rightJustified(7, '0');
}

// The number of a seeded message's text, or nothing.
std::optional<int> messageNumber(const QByteArray& text, int seeded)
{
    if (!text.startsWith("soak ") || text.size() != 12)
        return std::nullopt;
    bool ok = false;
    const int number = text.mid(5).toInt(&ok);
    if (!ok || number < 1 || number > seeded || messageText(number) != text)
        return std::nullopt;
    return number;
}

class Soak {
public:
    struct Options {
        int messages = 0;
        int kills = 0;
        int maxRunMs = 0;
        double flapChance = 0;
        quint32 seed = 0;
        bool syncpoint = false;
        int batch = 1;
        QString relay;
        QString queueTool;
    };

    explicit Soak(Options options) : m_options(std::move(options)), m_random(m_options.seed)
    {
        if (!m_folder.isValid())
            throw Failure("cannot make a temporary folder");
        m_store = m_folder.filePath("qmgr.db");
        m_log = m_folder.filePath("twinfeed.log");
        m_settings = m_folder.filePath("twinfeed.ini");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("TWINFEED_QM_STORE", m_store);
        // The relay runs on the real clock with its daily clear at 7:00, which would empty
        // target 2 under the soak: its time zone puts it near 19:00 local time at the start.
        const int offset = 19 - QDateTime::currentDateTimeUtc().time().hour();
        m_environment.insert(
            "TZ", QStringLiteral("SOAK%1%2").arg(offset >= 0 ? '-' : '+').arg(std::abs(offset)));
    }

    int run()
    {
        seed();
        for (int kill = 0; kill < m_options.kills; ++kill) {
            startRelay();
            const int runMs = m_random.bounded(m_options.maxRunMs + 1);
            if (m_random.generateDouble() < m_options.flapChance) {
                const int stopAt = m_random.bounded(runMs + 1);
                QThread::msleep(stopAt);
                flap();
                QThread::msleep(runMs - stopAt);
            } else {
                QThread::msleep(runMs);
            }
            endRelay(SIGKILL);
            ++m_kills;
        }
        finish();
        return account();
    }

private:
    // twinfeed-qm with these arguments and standard input; its standard output.
    QByteArray queueTool(const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(m_options.queueTool, arguments);
        if (!tool.waitForStarted())
            throw Failure("cannot run " + m_options.queueTool.toStdString() + ": " +
                          tool.errorString().toStdString());
        tool.write(input);
        tool.closeWriteChannel();
        QByteArray output;
        while (!tool.waitForFinished(100))
            output += tool.readAllStandardOutput();
        output += tool.readAllStandardOutput();
        const bool nothingToGet = arguments.value(0) == "get" && tool.exitCode() == 3;
        if (tool.exitStatus() != QProcess::NormalExit || (tool.exitCode() != 0 && !nothingToGet))
            throw Failure("twinfeed-qm " + arguments.join(' ').toStdString() +
                          " failed: " + tool.readAllStandardError().toStdString());
        return output;
    }

    qint64 depth(const QString& queue)
    {
        return queueTool({"depth", queue}).trimmed().toLongLong();
    }

    void seed()
    {
        for (const QString& queue : {kSource, kTarget1, kTarget2})
            queueTool({"define", queue, "--max-depth", "999999999"});
        QByteArray lines;
        for (int number = 1; number <= m_options.messages; ++number)
            lines += messageText(number) + '\n';
        queueTool({"put", kSource}, lines);
        QFile settings(m_settings);
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(
                (kSource + "\r\n" + kTarget1 + "\r\n" + kTarget2 + "\r\n\r\n").toLatin1()) < 0)
            throw Failure("cannot write " + m_settings.toStdString());
    }

    void startRelay()
    {
        m_relay.setProcessEnvironment(m_environment);
        m_relay.setWorkingDirectory(m_folder.path());
        m_relay.setStandardOutputFile(QProcess::nullDevice());
        m_relay.setStandardErrorFile(m_folder.filePath("twinfeed.err"), QIODevice::Append);
        QStringList arguments = {"--headless", "--start",    "--settings",
                                 m_settings,   "--interval", "1",
                                 "--log",      m_log,        "--restart-after",
                                 "1",          "--batch",    QString::number(m_options.batch)};
        if (m_options.syncpoint)
            arguments << "--syncpoint";
        m_relay.start(m_options.relay, arguments);
        if (!m_relay.waitForStarted())
            throw Failure("cannot run " + m_relay.program().toStdString() + ": " +
                          m_relay.errorString().toStdString());
    }

    // Ends the relay with signal. A relay that ended before it (a crash, a sanitizer's report) or
    // did not end a SIGTERM with exit status 0 is a bad exit; its standard error is kept.
    void endRelay(int signal)
    {
        const bool ranOn = !m_relay.waitForFinished(0);
        if (ranOn)
            ::kill(pid_t(m_relay.processId()), signal);
        if (ranOn && !m_relay.waitForFinished(30000))
            throw Failure("the relay did not end");
        if (!ranOn || (signal != SIGKILL &&
                       (m_relay.exitStatus() != QProcess::NormalExit || m_relay.exitCode() != 0)))
            ++m_badExits;
    }

    void flap()
    {
        queueTool({"stop"});
        QThread::msleep(m_random.bounded(50));
        queueTool({"start"});
        ++m_flaps;
    }

    // The START lines of the activity log: one per Start of the relay.
    int starts() const
    {
        QFile logFile(m_log);
        const QByteArray logBytes = logFile.open(QIODevice::ReadOnly) ? logFile.readAll() : "";
        int count = 0;
        for (const files::LogEntry& record : files::readLog(logBytes))
            count += record.kind == files::LogEntry::Kind::Start;
        return count;
    }

    // A last relay runs until the source is empty (or stays put for a while), then ends. Its
    // SIGTERM waits for its START line: until the relay is up, it has no handler for the signal.
    void finish()
    {
        const int startsBefore = starts();
        startRelay();
        QElapsedTimer sinceStart;
        sinceStart.start();
        while (starts() == startsBefore && !sinceStart.hasExpired(30000))
            QThread::msleep(10);
        QElapsedTimer sinceChange;
        sinceChange.start();
        for (qint64 left = depth(kSource), before = left; left > 0; left = depth(kSource)) {
            if (left != before) {
                before = left;
                sinceChange.restart();
            }
            if (sinceChange.hasExpired(30000))
                break;
            QThread::msleep(100);
        }
        endRelay(SIGTERM);
    }

    // The copies on a queue, removed from it, in delivery order.
    QByteArrayList drain(const QString& queue)
    {
        QByteArrayList copies = queueTool({"get", queue, "--all"}).split('\n');
        copies.removeLast(); // after the last line feed
        return copies;
    }

    QByteArray integrity()
    {
        sqlite3* db = nullptr;
        QByteArray result = "unopened";
        if (sqlite3_open_v2(m_store.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            else
                result = sqlite3_errmsg(db);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return result.simplified().replace(' ', '_');
    }

    struct TargetCount {
        QList<int> copies; // per message number
        int lost = 0;
        int duplicates = 0;
        int orderViolations = 0;
    };

    TargetCount count(const QByteArrayList& copies, int& unexpected)
    {
        TargetCount target;
        target.copies.fill(0, m_options.messages + 1);
        int previous = 0;
        for (const QByteArray& copy : copies) {
            const std::optional<int> number = messageNumber(copy, m_options.messages);
            if (!number) {
                ++unexpected;
                continue;
            }
            if (*number < previous)
                ++target.orderViolations;
            previous = *number;
            if (target.copies[*number]++ > 0)
                ++target.duplicates;
        }
        for (int number = 1; number <= m_options.messages; ++number)
            target.lost += target.copies[number] == 0;
        return target;
    }

    int account()
    {
        const qint64 left = depth(kSource);
        int unexpected = 0;
        const TargetCount target1 = count(drain(kTarget1), unexpected);
        const TargetCount target2 = count(drain(kTarget2), unexpected);

        QFile logFile(m_log);
        const QByteArray logBytes = logFile.open(QIODevice::ReadOnly) ? logFile.readAll() : "";
        QList<int> records(m_options.messages + 1, 0);
        int unreadable = 0;
        for (const files::LogEntry& record : files::readLog(logBytes)) {
            if (record.kind == files::LogEntry::Kind::Unreadable)
                ++unreadable;
            if (record.kind != files::LogEntry::Kind::Message)
                continue;
            if (std::optional<int> number = messageNumber(record.data, m_options.messages))
                ++records[*number];
            else
                ++unexpected;
        }
        int logMissing = 0;
        int logDoubled = 0;
        for (int number = 1; number <= m_options.messages; ++number) {
            logMissing += target1.copies[number] > 0 && records[number] == 0;
            logDoubled += records[number] > target1.copies[number];
        }
        const QByteArray store = integrity();

        std::printf("seed=%u seeded=%d kills=%d flaps=%d bad-exits=%d lost1=%d lost2=%d dup1=%d "
                    "dup2=%d unexpected=%d order1=%d order2=%d ",
                    m_options.seed, m_options.messages, m_kills, m_flaps, m_badExits, target1.lost,
                    target2.lost, target1.duplicates, target2.duplicates, unexpected,
                    target1.orderViolations, target2.orderViolations);
        std::printf("log-missing=%d log-doubled=%d log-unreadable=%d ", logMissing, logDoubled,
                    unreadable);
        if (m_options.syncpoint)
            std::printf("mode=syncpoint batch=%d ", m_options.batch);
        else if (m_options.batch > 1)
            std::printf("batch=%d ", m_options.batch);
        std::printf("store=%s\n", store.constData());
        if (left > 0)
            std::fprintf(stderr, "twinfeed-soak: %lld messages stayed on the source\n", left);
        // Units of work deliver exactly once and may record a message again; the relay at least
        // once, with a record per copy on target 1.
        const bool delivered =
            logMissing == 0 && unreadable == 0 &&
            (m_options.syncpoint ? target1.duplicates == 0 && target2.duplicates == 0
                                 : logDoubled == 0);
        const bool sound = m_badExits == 0 && target1.lost == 0 && target2.lost == 0 &&
                           unexpected == 0 && target1.orderViolations == 0 &&
                           target2.orderViolations == 0 && delivered && store == "ok";
        if (!sound)
            std::fprintf(stderr, "twinfeed-soak: the relay's standard error is in %s\n",
                         qPrintable(m_folder.filePath("twinfeed.err")));
        m_folder.setAutoRemove(sound);
        return sound ? 0 : 1;
    }

    Options m_options;
    QRandomGenerator m_random;
    QTemporaryDir m_folder;
    QString m_store;
    QString m_log;
    QString m_settings;
    QProcessEnvironment m_environment;
    QProcess m_relay;
    int m_kills = 0;
    int m_flaps = 0;
    int m_badExits = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Kills the relay at random moments and accounts for every "
                                     "message.");
    parser.addHelpOption();
    const QCommandLineOption messages("messages", "Messages to seed.", "N", "2000");
    const QCommandLineOption kills("kills", "SIGKILLs of the relay.", "K", "30");
    const QCommandLineOption maxRun("max-run", "Longest run before a kill, in ms.", "MS", "300");
    const QCommandLineOption flaps(
        "flap-chance", "Chance that the queue manager stops and starts during a run.", "P", "0.2");
    const QCommandLineOption seed("seed", "Seed of the random moments (default: random).", "S");
    const QCommandLineOption relay("twinfeed", "The relay program.", "PATH", TWINFEED_PROGRAM);
    const QCommandLineOption tool("twinfeed-qm", "The queue tool.", "PATH", TWINFEED_QM_TOOL);
    const QCommandLineOption syncpoint(
        "syncpoint", "Run the relay with --syncpoint: each message exactly once on each target.");
    const QCommandLineOption batch("batch", "Run the relay with --batch N.", "N", "1");
    parser.addOptions({messages, kills, maxRun, flaps, seed, relay, tool, syncpoint, batch});
    parser.process(app);

    Soak::Options options;
    bool ok[6] = {};
    options.messages = parser.value(messages).toInt(&ok[0]);
    options.kills = parser.value(kills).toInt(&ok[1]);
    options.maxRunMs = parser.value(maxRun).toInt(&ok[2]);
    options.flapChance = parser.value(flaps).toDouble(&ok[3]);
    options.seed = parser.isSet(seed) ? parser.value(seed).toUInt(&ok[4])
                                      : (ok[4] = true, QRandomGenerator::system()->generate());
    options.batch = parser.value(batch).toInt(&ok[5]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5]) || options.messages < 1 ||
        options.messages > 9999999 || options.kills < 0 || options.maxRunMs < 0 ||
        options.batch < 1 || options.batch > 1000) {
        std::fprintf(stderr, "twinfeed-soak: bad option value\n");
        return 2;
    }
    options.syncpoint = parser.isSet(syncpoint);
    options.relay = parser.value(relay);
    options.queueTool = parser.value(tool);
    try {
        return Soak(options).run();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "twinfeed-soak: %s\n", failure.what());
        return 2;
    }
}
