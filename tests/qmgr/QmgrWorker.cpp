// SPDX-License-Identifier: Apache-2.0
// A process that uses the embedded queue manager of TWINFEED_QM_STORE, for the process tests.
//   qmgr_worker drain QUEUE         gets every message, writes each as a line, ends at empty
//   qmgr_worker churn QUEUE PREFIX  puts and gets until killed, reporting each step as a line
//                                   written before ("putting X", "getting") and after ("put X",
//                                   "got X") the call
//   qmgr_worker fork QUEUE COUNT END  puts "parent-0" and "parent-1", forks, and reports what the
//                                   child's calls on the inherited handles give ("MQPUT 2018");
//                                   the child connects anew, puts "child-0" to "child-COUNT-1"
//                                   and ends (END: "exit" returns from main, "kill" is SIGKILL);
//                                   the parent reports how it ended ("child exit 0", "child
//                                   signal 9") and puts "parent-2"
//   qmgr_worker put QUEUE           for each line N of standard input puts a message of N bytes
//                                   and reports the reason as a line
//   qmgr_worker hold                begins a write transaction on the store, reports "holding"
//                                   and stops itself (SIGSTOP) inside it

#include "platform/StandardStreams.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/Store.h"
#include "qmgr/StorePath.h"
#include "qmgr/Transaction.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

// fork() and SIGSTOP are POSIX: the modes that use them are not built for Windows.
#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace mq;

namespace {

MqiEntryPoints mqi = qmgr::embeddedEntryPoints();

void report(const std::string& line)
{
    std::string text = line + "\n";
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(3);
}

void check(const char* call, MQLONG reason)
{
    if (reason != MQRC_NONE) {
        std::fprintf(stderr, "%s: %s\n", call, reasonText(reason).c_str());
        std::_Exit(1);
    }
}

MQHOBJ open(MQHCONN hconn, const char* queue, MQLONG options)
{
    MQOD od = MQOD_DEFAULT;
    std::memcpy(od.ObjectName, queue, std::min(std::strlen(queue), sizeof od.ObjectName));
    MQHOBJ hobj = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQOPEN(hconn, &od, options, &hobj, &compCode, &reason);
    check("MQOPEN", reason);
    return hobj;
}

MQLONG put(MQHCONN hconn, MQHOBJ hobj, const std::string& message)
{
    MQMD md = MQMD_DEFAULT;
    MQPMO pmo = MQPMO_DEFAULT;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQPUT(hconn, hobj, &md, &pmo, static_cast<MQLONG>(message.size()),
              const_cast<char*>(message.data()), &compCode, &reason);
    return reason;
}

MQHCONN connect()
{
    MQCHAR qMgrName[MQ_Q_MGR_NAME_LENGTH] = {};
    MQHCONN hconn = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQCONN(qMgrName, &hconn, &compCode, &reason);
    check("MQCONN", reason);
    return hconn;
}

#ifndef _WIN32
void disconnect(MQHCONN& hconn)
{
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQDISC(&hconn, &compCode, &reason);
    check("MQDISC", reason);
}

// The child's calls, reported as "CALL REASON".
int forkedChild(MQHCONN inherited, MQHOBJ inheritedOut, const char* queue, int count, bool kill)
{
    report("MQPUT " + std::to_string(put(inherited, inheritedOut, "inherited")));
    MQOD od = MQOD_DEFAULT;
    std::memcpy(od.ObjectName, queue, std::min(std::strlen(queue), sizeof od.ObjectName));
    MQHOBJ hobj = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQOPEN(inherited, &od, MQOO_OUTPUT, &hobj, &compCode, &reason);
    report("MQOPEN " + std::to_string(reason));
    mqi.MQCLOSE(inherited, &inheritedOut, MQCO_NONE, &compCode, &reason);
    report("MQCLOSE " + std::to_string(reason));
    MQHCONN hconn = connect();
    report("MQPUT on a new connection " + std::to_string(put(hconn, inheritedOut, "inherited")));
    MQHOBJ out = open(hconn, queue, MQOO_OUTPUT);
    for (int i = 0; i < count; ++i)
        check("MQPUT", put(hconn, out, "child-" + std::to_string(i)));
    mqi.MQDISC(&inherited, &compCode, &reason);
    report("MQDISC " + std::to_string(reason));
    if (kill)
        std::raise(SIGKILL);
    disconnect(hconn);
    return 0; // the static objects are destroyed as in any process that ends
}

int forking(const char* queue, int count, bool kill)
{
    // A connection ended and one made again: the queue manager's thread has started meanwhile.
    MQHCONN hconn = connect();
    MQHOBJ out = open(hconn, queue, MQOO_OUTPUT);
    check("MQPUT", put(hconn, out, "parent-0"));
    disconnect(hconn);
    hconn = connect();
    out = open(hconn, queue, MQOO_OUTPUT);
    check("MQPUT", put(hconn, out, "parent-1"));

    pid_t child = ::fork();
    if (child < 0)
        return 4;
    if (child == 0)
        return forkedChild(hconn, out, queue, count, kill);
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return 5;
    report(WIFEXITED(status) ? "child exit " + std::to_string(WEXITSTATUS(status))
                             : "child signal " + std::to_string(WTERMSIG(status)));
    check("MQPUT", put(hconn, out, "parent-2"));
    disconnect(hconn);
    return 0;
}
#endif

MQLONG get(MQHCONN hconn, MQHOBJ hobj, std::string& data)
{
    MQMD md = MQMD_DEFAULT;
    MQGMO gmo = MQGMO_DEFAULT;
    char buffer[256];
    MQLONG dataLength = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &dataLength, &compCode, &reason);
    if (reason == MQRC_NONE)
        data.assign(buffer, static_cast<std::size_t>(dataLength));
    return reason;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    platform::useBinaryStandardStreams(); // lines end in LF, as the test reads them
    std::string mode = argv[1];
#ifndef _WIN32
    if (mode == "hold") {
        qmgr::Store store(qmgr::resolveStorePath(), qmgr::StoreFile::Folder::MustExist);
        qmgr::Transaction write(store.connection(), qmgr::Transaction::Kind::Write);
        report("holding");
        std::raise(SIGSTOP);
        return 0;
    }
    if (mode == "fork")
        return argc == 5 ? forking(argv[2], std::atoi(argv[3]), std::string(argv[4]) == "kill") : 2;
#endif
    if (argc < 3)
        return 2;
    MQHCONN hconn = connect();
    MQLONG compCode = 0;
    MQLONG reason = 0;
    if (mode == "put") {
        MQHOBJ out = open(hconn, argv[2], MQOO_OUTPUT);
        for (std::string line; std::getline(std::cin, line);)
            report(std::to_string(put(hconn, out, std::string(std::stoul(line), 'm'))));
        return 0;
    }
    MQHOBJ in = open(hconn, argv[2], MQOO_INPUT_SHARED);
    std::string data;

    if (mode == "drain") {
        while ((reason = get(hconn, in, data)) == MQRC_NONE)
            report(data);
        check("MQGET", reason == MQRC_NO_MSG_AVAILABLE ? MQRC_NONE : reason);
        return 0;
    }
    if (mode != "churn" || argc < 4)
        return 2;
    MQHOBJ out = open(hconn, argv[2], MQOO_OUTPUT);
    for (long i = 0;; ++i) {
        std::string message = std::string(argv[3]) + "-" + std::to_string(i);
        MQMD md = MQMD_DEFAULT;
        md.Persistence = i % 4 == 0 ? MQPER_PERSISTENT : MQPER_NOT_PERSISTENT;
        MQPMO pmo = MQPMO_DEFAULT;
        report("putting " + message);
        mqi.MQPUT(hconn, out, &md, &pmo, static_cast<MQLONG>(message.size()), message.data(),
                  &compCode, &reason);
        check("MQPUT", reason);
        report("put " + message);
        if (i % 2 == 1) {
            report("getting");
            reason = get(hconn, in, data);
            check("MQGET", reason);
            report("got " + data);
        }
    }
}
