// SPDX-License-Identifier: Apache-2.0
// Several processes and threads on one store, and processes killed in the middle of their work.

#include "MqiFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>

using namespace mq;

namespace {

const QString kWorker = TWINFEED_BINARY_DIR "/tests/qmgr/qmgr_worker";

// "m0", "m1", ...: appended, because GCC 12 at -O3 warns falsely (-Wrestrict) on "m" + text.
std::string numbered(int i)
{
    std::string name = "m";
    name += std::to_string(i);
    return name;
}

class ProcessTest : public MqiFixture {
public:
    // Gets every message of the queue; safe to run on several threads at once.
    std::vector<std::string> drainHere(const std::string& queue)
    {
        MQHCONN hconn = connected();
        MQHOBJ in = opened(hconn, queue, MQOO_INPUT_SHARED);
        std::vector<std::string> messages;
        for (;;) {
            MQMD md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            char buffer[100];
            MQLONG dataLength = 0;
            Result result;
            m_mqi.MQGET(hconn, in, &md, &gmo, sizeof buffer, buffer, &dataLength, &result.compCode,
                        &result.reason);
            if (result != ok)
                break;
            messages.emplace_back(buffer, static_cast<std::size_t>(dataLength));
        }
        disconnect(hconn);
        return messages;
    }

    void putNumbered(int count)
    {
        MQHCONN hconn = connected();
        MQHOBJ out = opened(hconn, "Q", MQOO_OUTPUT);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(put(hconn, out, numbered(i)), ok);
        disconnect(hconn);
    }

    // Every message was got exactly once.
    static void expectEachOnce(const std::vector<std::string>& got, int count)
    {
        std::map<std::string, int> times;
        for (const std::string& message : got)
            ++times[message];
        EXPECT_EQ(got.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(times[numbered(i)], 1) << "m" << i;
    }

    std::string integrityCheck()
    {
        sqlite3* db = nullptr;
        std::string result = "cannot open";
        if (sqlite3_open_v2(m_storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK) {
            sqlite3_exec(
                db, "PRAGMA integrity_check",
                [](void* out, int, char** values, char**) {
                    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
                    return 0;
                },
                &result, nullptr);
        }
        sqlite3_close(db);
        return result;
    }
};

TEST_F(ProcessTest, ProcessesGettingFromOneQueueGetEachMessageOnce)
{
    constexpr int kMessages = 400;
    putNumbered(kMessages);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(std::make_unique<QProcess>());
        workers.back()->start(kWorker, {"drain", "Q"});
    }
    std::vector<std::string> got;
    for (auto& worker : workers) {
        ASSERT_TRUE(worker->waitForFinished(60000));
        EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        for (const QByteArray& line : worker->readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                got.push_back(line.toStdString());
    }
    expectEachOnce(got, kMessages);
}

TEST_F(ProcessTest, ThreadsGettingFromOneQueueGetEachMessageOnce)
{
    constexpr int kMessages = 400;
    putNumbered(kMessages);
    std::vector<std::vector<std::string>> got(4);
    std::vector<std::thread> threads;
    for (auto& messages : got)
        threads.emplace_back([this, &messages] { messages = drainHere("Q"); });
    for (auto& thread : threads)
        thread.join();
    std::vector<std::string> all;
    for (const auto& messages : got)
        all.insert(all.end(), messages.begin(), messages.end());
    expectEachOnce(all, kMessages);
}

TEST_F(ProcessTest, AKilledProcessLosesNoCompletedPutAndDuplicatesNoGet)
{
    std::set<std::string> attempted; // "putting": may or may not be there
    std::set<std::string> completed; // "put": must be there or got
    std::map<std::string, int> got;
    int getsInFlight = 0; // killed between "getting" and "got": one message may be gone unseen
    for (int run = 0; run < 8; ++run) {
        QProcess worker;
        worker.start(kWorker, {"churn", "Q", QString("r%1").arg(run)});
        ASSERT_TRUE(worker.waitForReadyRead(30000));
        // The kill lands at a random moment of the put/get loop.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(5, 60)));
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(30000));
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit)
            << worker.readAllStandardError().toStdString();
        QList<QByteArray> lines = worker.readAllStandardOutput().split('\n');
        lines.removeAll(QByteArray());
        for (const QByteArray& line : lines) {
            if (line.startsWith("putting "))
                attempted.insert(line.mid(8).toStdString());
            else if (line.startsWith("put "))
                completed.insert(line.mid(4).toStdString());
            else if (line.startsWith("got "))
                ++got[line.mid(4).toStdString()];
        }
        if (!lines.isEmpty() && lines.last() == "getting")
            ++getsInFlight;
    }
    ASSERT_EQ(integrityCheck(), "ok");
    for (const std::string& message : drainHere("Q"))
        ++got[message];

    int missing = 0;
    for (const std::string& message : completed)
        missing += got.count(message) == 0;
    EXPECT_LE(missing, getsInFlight);
    for (const auto& [message, times] : got) {
        EXPECT_EQ(times, 1) << message;
        EXPECT_TRUE(attempted.count(message)) << message;
    }
    EXPECT_GT(completed.size(), 8u); // the runs did work before they were killed
}

#ifndef _WIN32
// POSIX only: Windows has no fork().

// A process that forks after MQCONN: the child's inherited handles are refused, its own new
// connection works, it ends cleanly or is killed, and every message put with CC 0 is there.
class ForkTest : public ProcessTest, public testing::WithParamInterface<const char*> {};

TEST_P(ForkTest, TheChildCannotUseTheParentsHandlesAndConnectsAnew)
{
    const std::string end = GetParam();
    constexpr int kChildPuts = 200;
    // A connection of this process first, which starts the queue manager's thread: a thread that
    // starts after QProcess has forked this process has its locks missed by ThreadSanitizer,
    // which then reports races that are none.
    ASSERT_TRUE(drainHere("Q").empty());
    QProcess worker;
    worker.start(kWorker, {"fork", "Q", QString::number(kChildPuts), QString::fromStdString(end)});
    ASSERT_TRUE(worker.waitForFinished(30000)) << "the child did not end";
    EXPECT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
    EXPECT_EQ(worker.readAllStandardOutput().toStdString(),
              "MQPUT 2018\n"
              "MQOPEN 2018\n"
              "MQCLOSE 2018\n"
              "MQPUT on a new connection 2019\n"
              "MQDISC 2018\n" +
                  std::string(end == "kill" ? "child signal 9\n" : "child exit 0\n"));
    EXPECT_EQ(integrityCheck(), "ok");

    std::vector<std::string> got = drainHere("Q");
    std::multiset<std::string> expected = {"parent-0", "parent-1", "parent-2"};
    for (int i = 0; i < kChildPuts; ++i)
        expected.insert("child-" + std::to_string(i));
    EXPECT_EQ(std::multiset<std::string>(got.begin(), got.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(ChildEnds, ForkTest, testing::Values("exit", "kill"));
#endif

} // namespace
