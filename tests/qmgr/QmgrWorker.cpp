// A process that uses the embedded queue manager of TWINFEED_QM_STORE, for the process tests.
//   qmgr_worker drain QUEUE         gets every message, writes each as a line, ends at empty
//   qmgr_worker churn QUEUE PREFIX  puts and gets until killed, reporting each step as a line
//                                   written before ("putting X", "getting") and after ("put X",
//                                   "got X") the call

#include "platform/StandardStreams.h"
#include "qmgr/EmbeddedMqi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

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
    if (argc < 3)
        return 2;
    platform::useBinaryStandardStreams(); // lines end in LF, as the test reads them
    std::string mode = argv[1];
    MQCHAR qMgrName[MQ_Q_MGR_NAME_LENGTH] = {};
    MQHCONN hconn = 0;
    MQLONG compCode = 0;
    MQLONG reason = 0;
    mqi.MQCONN(qMgrName, &hconn, &compCode, &reason);
    check("MQCONN", reason);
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
