// SPDX-License-Identifier: Apache-2.0
// A process that makes MQI calls through an MQI library loaded at run time, one command of its
// standard input at a time, answering each with one line: "CC REASON" and what the call gave.
//
//   mqi_script LIBRARY
//
//   conn | begin | cmit | back | disc       the call                  CC REASON
//   open H QUEUE OPTIONS                    MQOPEN, the handle as H    CC REASON
//   put H TEXT OPTIONS                      MQPUT of TEXT              CC REASON
//   get H OPTIONS                           MQGET (buffer 1000)        CC REASON TEXT BACKOUTCOUNT
//   inq H SELECTOR                          MQINQ of one integer       CC REASON VALUE
//   pairs H COUNT                           COUNT MQPUTs of a text, each followed by the MQGET
//                                           of it, through H (input and output)
//                                                                      CC REASON MICROSECONDS
//   kill                                    ends the process with SIGKILL (Windows: as killed)
//   exit                                    returns from main, without MQDISC
//   kill-in-cmit N                          the next MQCMIT kills the process as it begins its Nth
//                                           SQL statement, or with 0 once its COMMIT has run
//   count-cmit                              the next MQCMIT's line ends in the number of SQL
//                                           statements it ran
//
// OPTIONS are names without their MQOO_, MQGMO_ or MQPMO_ prefix joined by '+' (INPUT_SHARED+
// BROWSE, SYNCPOINT), or 0; SELECTOR a name without MQIA_. TEXT "-" stands for no text.

#include "mq/MqiDefinitions.h"
#include "platform/SharedLibrary.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace mq;

namespace {

// Killed as a process is killed from outside: no handler, no destructor, no flush. A test's own
// need: the platform library has no call for it.
[[noreturn]] void killed()
{
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 9);
#else
    std::raise(SIGKILL);
#endif
    std::abort();
}

struct Calls {
    void (*MQCONN)(PMQCHAR, PMQHCONN, PMQLONG, PMQLONG);
    void (*MQDISC)(PMQHCONN, PMQLONG, PMQLONG);
    void (*MQOPEN)(MQHCONN, PMQVOID, MQLONG, PMQHOBJ, PMQLONG, PMQLONG);
    void (*MQGET)(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG, PMQVOID, PMQLONG, PMQLONG, PMQLONG);
    void (*MQPUT)(MQHCONN, MQHOBJ, PMQVOID, PMQVOID, MQLONG, PMQVOID, PMQLONG, PMQLONG);
    void (*MQINQ)(MQHCONN, MQHOBJ, MQLONG, PMQLONG, MQLONG, PMQLONG, MQLONG, PMQCHAR, PMQLONG,
                  PMQLONG);
    void (*MQBEGIN)(MQHCONN, PMQVOID, PMQLONG, PMQLONG);
    void (*MQCMIT)(MQHCONN, PMQLONG, PMQLONG);
    void (*MQBACK)(MQHCONN, PMQLONG, PMQLONG);
} mqi;

const std::map<std::string, MQLONG> kOptions = {
    {"INPUT_SHARED", MQOO_INPUT_SHARED},
    {"INPUT_AS_Q_DEF", MQOO_INPUT_AS_Q_DEF},
    {"BROWSE", MQOO_BROWSE},
    {"OUTPUT", MQOO_OUTPUT},
    {"INQUIRE", MQOO_INQUIRE},
    {"SAVE_ALL_CONTEXT", MQOO_SAVE_ALL_CONTEXT},
    {"PASS_ALL_CONTEXT", MQOO_PASS_ALL_CONTEXT},
    {"SYNCPOINT", MQGMO_SYNCPOINT}, // MQPMO_SYNCPOINT has the same value
    {"NO_SYNCPOINT", MQGMO_NO_SYNCPOINT},
    {"SYNCPOINT_IF_PERSISTENT", MQGMO_SYNCPOINT_IF_PERSISTENT},
    {"WAIT", MQGMO_WAIT},
    {"BROWSE_FIRST", MQGMO_BROWSE_FIRST},
    {"BROWSE_NEXT", MQGMO_BROWSE_NEXT},
    {"CURRENT_Q_DEPTH", MQIA_CURRENT_Q_DEPTH},
    {"MAX_UNCOMMITTED_MSGS", MQIA_MAX_UNCOMMITTED_MSGS},
    {"SYNCPOINT_AVAILABILITY", MQIA_SYNCPOINT},
};

MQLONG options(const std::string& names)
{
    MQLONG value = 0;
    std::istringstream parts(names);
    for (std::string name; std::getline(parts, name, '+');)
        if (name != "0")
            value |= kOptions.at(name);
    return value;
}

// The SQL statements of an MQCMIT, seen on every connection of the process as it opens.
std::thread::id g_main;
bool g_inCommit = false;
int g_statements = 0;
int g_killAt = -1;               // -1: none; 0: after the COMMIT
bool g_committingWrites = false; // the COMMIT that runs ends a write transaction

// "After the COMMIT" is after the COMMIT of the unit of work's write transaction: an MQCMIT may
// first end a read transaction too (the catalog read anew where the store's change count is not
// shared and SQLite's data version moved), whose COMMIT commits nothing.
int traced(unsigned event, void*, void* statement, void*)
{
    if (!g_inCommit || std::this_thread::get_id() != g_main)
        return 0;
    if (event == SQLITE_TRACE_STMT && ++g_statements == g_killAt)
        killed();
    auto* prepared = static_cast<sqlite3_stmt*>(statement);
    const char* sql = sqlite3_sql(prepared);
    if (g_killAt != 0 || !sql || std::strncmp(sql, "COMMIT", 6) != 0)
        return 0;
    if (event == SQLITE_TRACE_STMT)
        g_committingWrites =
            sqlite3_txn_state(sqlite3_db_handle(prepared), nullptr) == SQLITE_TXN_WRITE;
    else if (event == SQLITE_TRACE_PROFILE && g_committingWrites)
        killed();
    return 0;
}

int traceConnection(sqlite3* db, char**, const void*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &traced, nullptr);
    return SQLITE_OK;
}

std::string result(MQLONG compCode, MQLONG reason)
{
    return std::to_string(compCode) + " " + std::to_string(reason);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mqi_script LIBRARY\n");
        return 2;
    }
    g_main = std::this_thread::get_id();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection));
    platform::SharedLibrary library(argv[1]);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "%s\n", library.errorText().c_str());
        return 2;
    }
    auto resolve = [&](auto& slot, const char* name) {
        std::string error;
        slot =
            reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.symbol(name, error));
        if (!slot) {
            std::fprintf(stderr, "%s: %s\n", name, error.c_str());
            std::exit(2);
        }
    };
    resolve(mqi.MQCONN, "MQCONN");
    resolve(mqi.MQDISC, "MQDISC");
    resolve(mqi.MQOPEN, "MQOPEN");
    resolve(mqi.MQGET, "MQGET");
    resolve(mqi.MQPUT, "MQPUT");
    resolve(mqi.MQINQ, "MQINQ");
    resolve(mqi.MQBEGIN, "MQBEGIN");
    resolve(mqi.MQCMIT, "MQCMIT");
    resolve(mqi.MQBACK, "MQBACK");

    MQHCONN hconn = 0;
    std::map<std::string, MQHOBJ> handles;
    bool countCommit = false;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        MQLONG compCode = -1;
        MQLONG reason = -1;
        std::string answer;
        if (command == "conn") {
            MQCHAR name[MQ_Q_MGR_NAME_LENGTH] = {};
            mqi.MQCONN(name, &hconn, &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "disc") {
            mqi.MQDISC(&hconn, &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "begin") {
            mqi.MQBEGIN(hconn, nullptr, &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "cmit") {
            g_statements = 0;
            g_inCommit = true;
            mqi.MQCMIT(hconn, &compCode, &reason);
            g_inCommit = false;
            g_killAt = -1;
            answer = result(compCode, reason);
            if (countCommit)
                answer += " " + std::to_string(g_statements);
            countCommit = false;
        } else if (command == "back") {
            mqi.MQBACK(hconn, &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "open") {
            std::string handle, queue, names;
            words >> handle >> queue >> names;
            MQOD od = MQOD_DEFAULT;
            std::memcpy(od.ObjectName, queue.data(), queue.size());
            mqi.MQOPEN(hconn, &od, options(names), &handles[handle], &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "put") {
            std::string handle, text, names;
            words >> handle >> text >> names;
            MQMD md = MQMD_DEFAULT;
            MQPMO pmo = MQPMO_DEFAULT;
            pmo.Options = options(names);
            mqi.MQPUT(hconn, handles[handle], &md, &pmo, static_cast<MQLONG>(text.size()),
                      text.data(), &compCode, &reason);
            answer = result(compCode, reason);
        } else if (command == "get") {
            std::string handle, names;
            words >> handle >> names;
            MQMD md = MQMD_DEFAULT;
            MQGMO gmo = MQGMO_DEFAULT;
            gmo.Options = options(names);
            char buffer[1000];
            MQLONG dataLength = 0;
            mqi.MQGET(hconn, handles[handle], &md, &gmo, sizeof buffer, buffer, &dataLength,
                      &compCode, &reason);
            answer = result(compCode, reason);
            if (compCode != MQCC_FAILED)
                answer += " " + std::string(buffer, static_cast<std::size_t>(dataLength)) + " " +
                          std::to_string(md.BackoutCount);
        } else if (command == "inq") {
            std::string handle, name;
            words >> handle >> name;
            MQLONG selector = options(name);
            MQLONG value = -1;
            mqi.MQINQ(hconn, handles[handle], 1, &selector, 1, &value, 0, nullptr, &compCode,
                      &reason);
            answer = result(compCode, reason) + " " + std::to_string(value);
        } else if (command == "pairs") {
            std::string handle;
            int count = 0;
            words >> handle >> count;
            const MQHOBJ hobj = handles[handle];
            const auto start = std::chrono::steady_clock::now();
            compCode = reason = 0;
            for (int i = 0; i < count && compCode == MQCC_OK; ++i) {
                std::string text = "pair-" + std::to_string(i);
                MQMD md = MQMD_DEFAULT;
                MQPMO pmo = MQPMO_DEFAULT;
                mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<MQLONG>(text.size()), text.data(),
                          &compCode, &reason);
                if (compCode != MQCC_OK)
                    break;
                MQMD got = MQMD_DEFAULT;
                std::memcpy(got.MsgId, md.MsgId, sizeof got.MsgId);
                MQGMO gmo = MQGMO_DEFAULT;
                char buffer[100];
                MQLONG dataLength = 0;
                mqi.MQGET(hconn, hobj, &got, &gmo, sizeof buffer, buffer, &dataLength, &compCode,
                          &reason);
                if (compCode == MQCC_OK &&
                    std::string(buffer, static_cast<std::size_t>(dataLength)) != text)
                    compCode = -1; // another message than its own
            }
            const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            answer = result(compCode, reason) + " " + std::to_string(took.count());
        } else if (command == "kill") {
            killed();
        } else if (command == "exit") {
            return 0;
        } else if (command == "kill-in-cmit") {
            words >> g_killAt;
            answer = "armed";
        } else if (command == "count-cmit") {
            countCommit = true;
            answer = "counting";
        } else {
            answer = "unknown command " + command;
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
