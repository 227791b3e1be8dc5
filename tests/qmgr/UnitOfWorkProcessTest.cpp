// SPDX-License-Identifier: Apache-2.0
// Units of work of processes that use libtwinfeed_mqi, as MQI programs do: what the others see
// before and after MQCMIT and MQBACK, MQDISC, an end without MQDISC, SIGKILL (also inside
// MQCMIT), a stop with work open, the limit, the depth; and a process that keeps working while
// another's unit of work stays open.

#include "MqiFixture.h"
#include "MqiScriptProcess.h"

#include <QProcess>
#include <sqlite3.h>

#include <iostream>
#include <memory>
#include <vector>

using namespace mq;

namespace {

const QString kQueueTool = TWINFEED_BINARY_DIR "/src/cli/twinfeed-qm";

class UnitOfWorkProcessTest : public MqiFixture {
public:
    void SetUp() override
    {
#ifdef __SANITIZE_THREAD__
        // gcc's ThreadSanitizer crashes in mqi_script at the first thread-local variable of the
        // library it loads (its __tls_get_addr for a module opened at run time).
        GTEST_SKIP() << "ThreadSanitizer cannot run a program that loads libtwinfeed_mqi";
#endif
        MqiFixture::SetUp();
        ASSERT_EQ(m_admin.defineQueue("SRC"), MQRC_NONE);
        ASSERT_EQ(m_admin.defineQueue("TGT"), MQRC_NONE);
        putAll("SRC", {"m1", "m2"});
    }

    // Connected, with SRC as s and TGT as t open for everything.
    std::unique_ptr<Script> connectedScript()
    {
        auto script = std::make_unique<Script>();
        EXPECT_EQ(script->call("conn"), "0 0");
        EXPECT_EQ(script->call("open s SRC INPUT_SHARED+BROWSE+OUTPUT+INQUIRE"), "0 0");
        EXPECT_EQ(script->call("open t TGT INPUT_SHARED+BROWSE+OUTPUT+INQUIRE"), "0 0");
        return script;
    }

    // twinfeed-qm, another process: its standard output without the line feed.
    std::string queueTool(const QStringList& arguments)
    {
        QProcess tool;
        tool.start(kQueueTool, QStringList(arguments)
                                   << "--store" << QString::fromStdString(m_storePath));
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput().trimmed().toStdString();
    }

    std::string integrity()
    {
        sqlite3* db = nullptr;
        std::string result = "unopened";
        if (sqlite3_open_v2(m_storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(check) == SQLITE_ROW)
                result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            sqlite3_finalize(check);
        }
        sqlite3_close(db);
        return result;
    }

    // Every message of the queue, got here, each as "TEXT BACKOUTCOUNT".
    std::vector<std::string> drain(const std::string& queue)
    {
        MQHCONN hconn = otherConnection();
        MQHOBJ hobj = opened(hconn, queue, MQOO_INPUT_SHARED);
        std::vector<std::string> messages;
        std::string data;
        while (get(hconn, hobj, MQGMO_NO_SYNCPOINT, data) == ok)
            messages.push_back(data + " " + std::to_string(m_lastGet.BackoutCount));
        disconnect(hconn);
        return messages;
    }
};

// One step of a case: a command of process A or B and its answer, or twinfeed-qm's arguments
// (who 'Q') and its output. A command that ends A ("kill", "exit") expects nothing.
struct Step {
    char who;
    const char* command;
    const char* expected;
};

struct ProcessCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const ProcessCase& processCase, std::ostream* out)
{
    *out << processCase.name;
}

class UnitOfWorkCaseTest : public UnitOfWorkProcessTest,
                           public testing::WithParamInterface<ProcessCase> {};

TEST_P(UnitOfWorkCaseTest, HoldsForProcessesOnTheLibrary)
{
    std::unique_ptr<Script> a = connectedScript();
    std::unique_ptr<Script> b = connectedScript();
    int number = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE(std::to_string(++number) + ": " + step.who + " " + step.command);
        if (step.who == 'Q') {
            EXPECT_EQ(queueTool(QString(step.command).split(' ')), step.expected);
        } else if (!step.expected) {
            EXPECT_EQ(a->end(step.command), std::string(step.command) == "kill"
                                                ? Script::Ending::Killed
                                                : Script::Ending::Returned);
        } else {
            EXPECT_EQ((step.who == 'A' ? *a : *b).call(step.command), step.expected);
        }
    }
    EXPECT_EQ(integrity(), "ok");
}

const ProcessCase kCases[] = {
    {"PutsAreSeenOnlyAfterTheCommit",
     {{'A', "put t x SYNCPOINT", "0 0"},
      {'B', "get t BROWSE_FIRST", "2 2033"},
      {'B', "get t NO_SYNCPOINT", "2 2033"},
      {'A', "get t NO_SYNCPOINT", "2 2033"},
      {'A', "cmit", "0 0"},
      {'B', "get t NO_SYNCPOINT", "0 0 x 0"}}},
    {"BackoutDropsThePutsAndReturnsTheGetsInPlace",
     {{'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'B', "get s BROWSE_FIRST", "0 0 m2 0"},
      {'A', "put t x SYNCPOINT", "0 0"},
      {'A', "back", "0 0"},
      {'B', "get s NO_SYNCPOINT", "0 0 m1 1"},
      {'B', "get s NO_SYNCPOINT", "0 0 m2 0"},
      {'B', "get t NO_SYNCPOINT", "2 2033"}}},
    {"DisconnectCommits",
     {{'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'A', "put t m1 SYNCPOINT", "0 0"},
      {'A', "disc", "0 0"},
      {'B', "get s NO_SYNCPOINT", "0 0 m2 0"},
      {'B', "get t NO_SYNCPOINT", "0 0 m1 0"}}},
    {"AnEndWithoutDisconnectBacksOut",
     {{'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'A', "put t m1 SYNCPOINT", "0 0"},
      {'A', "get s SYNCPOINT", "0 0 m2 0"}, // the put goes to the store with it
      {'Q', "depth TGT", "1 available 0 uncommitted-puts 1 uncommitted-gets 0"},
      {'A', "exit", nullptr},
      {'B', "get s NO_SYNCPOINT", "0 0 m1 1"},
      {'B', "get s NO_SYNCPOINT", "0 0 m2 1"},
      {'B', "get t NO_SYNCPOINT", "2 2033"}}},
    {"AKillBacksOut",
     {{'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'A', "put t m1 SYNCPOINT", "0 0"},
      {'A', "get s SYNCPOINT", "0 0 m2 0"},
      {'Q', "depth SRC", "0 available 0 uncommitted-puts 0 uncommitted-gets 2"},
      {'A', "kill", nullptr},
      {'Q', "depth SRC", "2"}, // the next user of the queues backs the unit of work out
      {'Q', "depth TGT", "0"},
      {'B', "get s NO_SYNCPOINT", "0 0 m1 1"},
      {'B', "get s NO_SYNCPOINT", "0 0 m2 1"}}},
    {"AStopBacksOutWorkStillOpen",
     {{'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'A', "put t m1 SYNCPOINT", "0 0"},
      {'Q', "stop", ""},
      {'A', "get s SYNCPOINT", "2 2009"},
      {'A', "cmit", "2 2003"},
      {'Q', "start", ""},
      {'Q', "depth TGT", "0"},
      {'B', "conn", "0 0"},
      {'B', "open s SRC INPUT_SHARED", "0 0"},
      {'B', "get s NO_SYNCPOINT", "0 0 m1 1"}}},
    {"MaxUncommittedMsgsLimitsAUnitOfWork",
     {{'Q', "qmgr --max-uncommitted-msgs 2", "TWINFEED running max-uncommitted-msgs 2"},
      {'A', "put t a SYNCPOINT", "0 0"},
      {'A', "put t b SYNCPOINT", "0 0"},
      {'A', "put t c SYNCPOINT", "2 2024"},
      {'A', "get s SYNCPOINT", "2 2024"},
      {'A', "cmit", "0 0"},
      {'B', "get t NO_SYNCPOINT", "0 0 a 0"},
      {'B', "get t NO_SYNCPOINT", "0 0 b 0"},
      {'B', "get t NO_SYNCPOINT", "2 2033"}}},
    {"TheDepthCountsUncommittedPutsAndLeavesOutUncommittedGets",
     {{'A', "put t a SYNCPOINT", "0 0"},
      {'A', "get s SYNCPOINT", "0 0 m1 0"},
      {'B', "inq s CURRENT_Q_DEPTH", "0 0 1"},
      {'B', "inq t CURRENT_Q_DEPTH", "0 0 1"},
      {'Q', "depth SRC", "1 available 1 uncommitted-puts 0 uncommitted-gets 1"},
      {'Q', "depth TGT", "1 available 0 uncommitted-puts 1 uncommitted-gets 0"},
      {'A', "back", "0 0"},
      {'B', "inq s CURRENT_Q_DEPTH", "0 0 2"},
      {'B', "inq t CURRENT_Q_DEPTH", "0 0 0"},
      {'Q', "depth SRC", "2"}}},
    {"BeginSaysThatNoOtherResourceManagerTakesPart",
     {{'A', "begin", "1 2121"},
      {'A', "begin", "2 2128"},
      {'A', "cmit", "0 0"},
      {'A', "back", "0 0"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnitOfWorkCaseTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Killed at each SQL statement of its MQCMIT, and once its COMMIT has run: the unit of work is
// there whole or not at all, never in part.
TEST_F(UnitOfWorkProcessTest, AKillInsideTheCommitLeavesAllOrNothing)
{
    int statements = 0;
    {
        std::unique_ptr<Script> counting = connectedScript();
        ASSERT_EQ(counting->call("get s SYNCPOINT"), "0 0 m1 0");
        ASSERT_EQ(counting->call("put t m1 SYNCPOINT"), "0 0");
        ASSERT_EQ(counting->call("count-cmit"), "counting");
        const std::string committed = counting->call("cmit");
        ASSERT_EQ(committed.substr(0, 4), "0 0 ");
        statements = std::stoi(committed.substr(4));
    }
    ASSERT_GT(statements, 2);
    const std::vector<std::string> nothing = {"m1 1", "m2 0"};
    for (int at = 0; at <= statements; ++at) {
        SCOPED_TRACE(at == 0 ? "after the COMMIT" : "at statement " + std::to_string(at));
        std::int64_t removed = 0;
        ASSERT_EQ(m_admin.clearQueue("SRC", removed), MQRC_NONE);
        ASSERT_EQ(m_admin.clearQueue("TGT", removed), MQRC_NONE);
        putAll("SRC", {"m1", "m2"});
        std::unique_ptr<Script> dying = connectedScript();
        ASSERT_EQ(dying->call("get s SYNCPOINT"), "0 0 m1 0");
        ASSERT_EQ(dying->call("put t m1 SYNCPOINT"), "0 0");
        ASSERT_EQ(dying->call("kill-in-cmit " + std::to_string(at)), "armed");
        EXPECT_EQ(dying->end("cmit"), Script::Ending::Killed);
        std::vector<std::string> source = drain("SRC");
        std::vector<std::string> target = drain("TGT");
        if (at == 0) {
            EXPECT_EQ(source, std::vector<std::string>{"m2 0"});
            EXPECT_EQ(target, std::vector<std::string>{"m1 0"});
        } else {
            EXPECT_EQ(source, nothing);
            EXPECT_EQ(target, std::vector<std::string>{});
        }
        EXPECT_EQ(integrity(), "ok");
    }
}

// Another process's puts and gets on the same queue while a unit of work stays open: none waits
// for it, none meets its messages. The times go to the test's output.
TEST_F(UnitOfWorkProcessTest, AnOpenUnitOfWorkHoldsUpNoOtherProcess)
{
    std::unique_ptr<Script> worker = connectedScript();
    std::unique_ptr<Script> other = connectedScript();
    const std::string before = other->call("pairs t 50");
    ASSERT_EQ(before.substr(0, 4), "0 0 ");
    ASSERT_EQ(worker->call("get s SYNCPOINT"), "0 0 m1 0");
    ASSERT_EQ(worker->call("put t held SYNCPOINT"), "0 0");
    ASSERT_EQ(worker->call("get s SYNCPOINT"), "0 0 m2 0"); // in the store now, open
    const std::string during = other->call("pairs t 50");
    ASSERT_EQ(during.substr(0, 4), "0 0 ");
    std::cout << "50 put+get pairs of another process: " << before.substr(4)
              << " us with no unit of work open, " << during.substr(4) << " us while one is open\n";
    RecordProperty("microseconds_without", before.substr(4));
    RecordProperty("microseconds_during", during.substr(4));
    EXPECT_EQ(other->call("get t BROWSE_FIRST"), "2 2033");
    ASSERT_EQ(worker->call("cmit"), "0 0");
    EXPECT_EQ(drain("TGT"), std::vector<std::string>{"held 0"});
    EXPECT_EQ(drain("SRC"), std::vector<std::string>{});
}

} // namespace
