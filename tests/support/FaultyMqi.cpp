// SPDX-License-Identifier: Apache-2.0
// libtwinfeed_faulty_mqi: an MQI library for tests that behaves as a real queue manager's library
// does where the embedded queue manager is kinder. It forwards the six calls and the
// unit-of-work calls to the embedded queue manager and
//   - leaves MQHC_UNUSABLE_HCONN (-1) in Hconn after any failed MQCONN, as real libraries do;
//   - fails the calls that the control file names, as a real queue manager can.
//
// The control file is named by TWINFEED_FAULTS and read at every call; each line is a rule
//   CALL REASON COUNT [SKIP]
// CALL is MQCONN, MQOPEN, MQGET, BROWSE (an MQGET that browses), MQPUT, MQCLOSE, MQDISC, MQBEGIN,
// MQCMIT, MQBACK or MQINQ. The
// rule lets SKIP matching calls through, then fails the next COUNT of them with REASON; the
// library writes the counts that remain back into the file. A failed MQCONN leaves -1. Reason
// 2009 (MQRC_CONNECTION_BROKEN) breaks the call's connection: every later call on it fails with
// 2009 too; its MQDISC backs out its unit of work, releases it, answers 2009 and leaves Hconn as
// it was. Reason 2080 on a
// browse answers as for a buffer too small for the message: warning 2080 and the message's length.

#include "platform/LibraryExport.h"
#include "qmgr/EmbeddedMqi.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace mq;

namespace {

const MqiEntryPoints& embedded()
{
    static const MqiEntryPoints entryPoints = qmgr::embeddedEntryPoints();
    return entryPoints;
}

std::set<MQHCONN>& brokenConnections()
{
    static std::set<MQHCONN> broken;
    return broken;
}

struct Rule {
    std::string call;
    MQLONG reason = 0;
    long count = 0;
    long skip = 0;
};

// The reason the control file has for this call, or MQRC_NONE when the call goes through.
MQLONG injectedReason(const std::string& call)
{
    const char* path = std::getenv("TWINFEED_FAULTS");
    if (!path || !*path)
        return MQRC_NONE;
    std::vector<Rule> rules;
    {
        std::ifstream control(path);
        std::string line;
        while (std::getline(control, line)) {
            std::istringstream fields(line);
            Rule rule;
            if (fields >> rule.call >> rule.reason >> rule.count) {
                fields >> rule.skip;
                rules.push_back(rule);
            }
        }
    }
    MQLONG reason = MQRC_NONE;
    for (Rule& rule : rules) {
        if (rule.call != call || rule.count <= 0)
            continue;
        if (rule.skip > 0) {
            --rule.skip;
        } else {
            --rule.count;
            reason = rule.reason;
        }
        break;
    }
    std::ofstream control(path, std::ios::trunc);
    for (const Rule& rule : rules)
        control << rule.call << ' ' << rule.reason << ' ' << rule.count << ' ' << rule.skip << '\n';
    return reason;
}

// Fails the call with reason; 2009 breaks the connection as well.
void fail(MQHCONN hconn, MQLONG reason, PMQLONG compCode, PMQLONG reasonOut)
{
    if (reason == MQRC_CONNECTION_BROKEN)
        brokenConnections().insert(hconn);
    *compCode = MQCC_FAILED;
    *reasonOut = reason;
}

// A call on a broken connection, or one that the control file fails.
bool failed(const std::string& call, MQHCONN hconn, PMQLONG compCode, PMQLONG reason)
{
    if (brokenConnections().count(hconn)) {
        fail(hconn, MQRC_CONNECTION_BROKEN, compCode, reason);
        return true;
    }
    const MQLONG injected = injectedReason(call);
    if (injected == MQRC_NONE)
        return false;
    fail(hconn, injected, compCode, reason);
    return true;
}

} // namespace

extern "C" TWINFEED_EXPORT void MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode,
                                       PMQLONG Reason)
{
    const MQLONG injected = injectedReason("MQCONN");
    if (injected != MQRC_NONE) {
        *CompCode = MQCC_FAILED;
        *Reason = injected;
    } else {
        embedded().MQCONN(QMgrName, Hconn, CompCode, Reason);
    }
    if (*CompCode == MQCC_FAILED)
        *Hconn = MQHC_UNUSABLE_HCONN;
}

extern "C" TWINFEED_EXPORT void MQOPEN(MQHCONN Hconn, PMQVOID ObjDesc, MQLONG Options, PMQHOBJ Hobj,
                                       PMQLONG CompCode, PMQLONG Reason)
{
    if (!failed("MQOPEN", Hconn, CompCode, Reason))
        embedded().MQOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc,
                                      PMQVOID GetMsgOpts, MQLONG BufferLength, PMQVOID Buffer,
                                      PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason)
{
    const bool browse =
        static_cast<MQGMO*>(GetMsgOpts)->Options & (MQGMO_BROWSE_FIRST | MQGMO_BROWSE_NEXT);
    const MQLONG injected =
        browse && brokenConnections().count(Hconn) == 0 ? injectedReason("BROWSE") : MQRC_NONE;
    if (injected == MQRC_TRUNCATED_MSG_FAILED) {
        // As for a buffer too small for the message: its length, nothing of its data.
        embedded().MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, 0, Buffer, DataLength, CompCode, Reason);
        if (*CompCode == MQCC_OK) {
            *CompCode = MQCC_WARNING;
            *Reason = MQRC_TRUNCATED_MSG_FAILED;
        }
        return;
    }
    if (injected != MQRC_NONE)
        return fail(Hconn, injected, CompCode, Reason);
    if (!failed("MQGET", Hconn, CompCode, Reason))
        embedded().MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength,
                         CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc,
                                      PMQVOID PutMsgOpts, MQLONG BufferLength, PMQVOID Buffer,
                                      PMQLONG CompCode, PMQLONG Reason)
{
    if (!failed("MQPUT", Hconn, CompCode, Reason))
        embedded().MQPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options,
                                        PMQLONG CompCode, PMQLONG Reason)
{
    if (!failed("MQCLOSE", Hconn, CompCode, Reason))
        embedded().MQCLOSE(Hconn, Hobj, Options, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    if (brokenConnections().erase(*Hconn)) {
        // Released underneath, its unit of work backed out as a queue manager does for a
        // connection it lost; the caller is told only that the connection was broken.
        MQHCONN released = *Hconn;
        MQLONG compCode = MQCC_OK;
        MQLONG reason = MQRC_NONE;
        embedded().MQBACK(released, &compCode, &reason);
        embedded().MQDISC(&released, &compCode, &reason);
        *CompCode = MQCC_FAILED;
        *Reason = MQRC_CONNECTION_BROKEN;
        return;
    }
    if (!failed("MQDISC", *Hconn, CompCode, Reason))
        embedded().MQDISC(Hconn, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQBEGIN(MQHCONN Hconn, PMQVOID BeginOptions, PMQLONG CompCode,
                                        PMQLONG Reason)
{
    if (!failed("MQBEGIN", Hconn, CompCode, Reason))
        embedded().MQBEGIN(Hconn, BeginOptions, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQCMIT(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    if (!failed("MQCMIT", Hconn, CompCode, Reason))
        embedded().MQCMIT(Hconn, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount,
                                      PMQLONG Selectors, MQLONG IntAttrCount, PMQLONG IntAttrs,
                                      MQLONG CharAttrLength, PMQCHAR CharAttrs, PMQLONG CompCode,
                                      PMQLONG Reason)
{
    if (!failed("MQINQ", Hconn, CompCode, Reason))
        embedded().MQINQ(Hconn, Hobj, SelectorCount, Selectors, IntAttrCount, IntAttrs,
                         CharAttrLength, CharAttrs, CompCode, Reason);
}

extern "C" TWINFEED_EXPORT void MQBACK(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    if (!failed("MQBACK", Hconn, CompCode, Reason))
        embedded().MQBACK(Hconn, CompCode, Reason);
}
