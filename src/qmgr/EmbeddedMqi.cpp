// SPDX-License-Identifier: Apache-2.0
#include "qmgr/EmbeddedMqi.h"

#include "qmgr/AsyncConsumers.h"
#include "qmgr/QueueInquiry.h"
#include "qmgr/QueueManager.h"
#include "qmgr/Reasons.h"

namespace qmgr {

using namespace mq;

namespace {

void embeddedMQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    // As in the other entry points, the work is a lambda returning an MQI reason, handed to
    // report() together with the caller's CompCode and Reason.
    report(CompCode, Reason, [&] { return QueueManager::instance().connect(QMgrName, Hconn); });
}

void embeddedMQOPEN(MQHCONN Hconn, PMQVOID ObjDesc, MQLONG Options, PMQHOBJ Hobj, PMQLONG CompCode,
                    PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        // The MQI passes its structures as untyped pointers; the cast checks nothing, so a null or
        // a wrong structure goes on as it came.
        return QueueManager::instance().open(Hconn, static_cast<MQOD*>(ObjDesc), Options, Hobj);
    });
}

void embeddedMQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID GetMsgOpts,
                   MQLONG BufferLength, PMQVOID Buffer, PMQLONG DataLength, PMQLONG CompCode,
                   PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        // Application gets and the ones ConnectionDispatcher makes for its consumers go through
        // this same function, the latter with MQGMO_WAIT removed.
        return QueueManager::instance().get(Hconn, Hobj, static_cast<MQMD*>(MsgDesc),
                                            static_cast<MQGMO*>(GetMsgOpts), BufferLength, Buffer,
                                            DataLength);
    });
}

void embeddedMQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID PutMsgOpts,
                   MQLONG BufferLength, PMQVOID Buffer, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        return QueueManager::instance().put(Hconn, Hobj, static_cast<MQMD*>(MsgDesc),
                                            static_cast<MQPMO*>(PutMsgOpts), BufferLength, Buffer);
    });
}

void embeddedMQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        // The consumer goes while the handle is still open, so that delivery does not get from a
        // closed handle. A null Hobj skips only this step and is left to close().
        if (Hobj)
            AsyncConsumers::instance().closing(Hconn, *Hobj);
        return QueueManager::instance().close(Hconn, Hobj, Options);
    });
}

void embeddedMQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        // The handle is read before disconnect() is given its address, since MQDISC resets the
        // caller's variable. Stopping first also lets the callbacks' last calls run on a live
        // connection.
        if (Hconn) // callbacks stop first
            AsyncConsumers::instance().disconnecting(*Hconn);
        return QueueManager::instance().disconnect(Hconn);
    });
}

void embeddedMQBEGIN(MQHCONN Hconn, PMQVOID BeginOptions, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        return QueueManager::instance().begin(Hconn, static_cast<const MQBO*>(BeginOptions));
    });
}

void embeddedMQCMIT(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] { return QueueManager::instance().commit(Hconn); });
}

void embeddedMQBACK(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] { return QueueManager::instance().backOut(Hconn); });
}

void embeddedMQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
                   MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength, PMQCHAR CharAttrs,
                   PMQLONG CompCode, PMQLONG Reason)
{
    report(CompCode, Reason, [&] {
        InquiredObject object;
        // A non-zero reason means the object was not obtained; it is returned before any selector
        // is looked at or the caller's attribute areas are touched.
        if (MQLONG reason = QueueManager::instance().inquire(Hconn, Hobj, object))
            return reason;
        return answerInquiry(object, SelectorCount, Selectors, IntAttrCount, IntAttrs,
                             CharAttrLength, CharAttrs);
    });
}

} // namespace

MqiEntryPoints embeddedEntryPoints()
{
    // The functions above have internal linkage, so this table is how other code reaches them. One
    // added there must be assigned here too, or its member keeps the default that MqiEntryPoints
    // gives it. MQCB and MQCTL are not among those set.
    MqiEntryPoints entryPoints;
    entryPoints.MQCONN = embeddedMQCONN;
    entryPoints.MQOPEN = embeddedMQOPEN;
    entryPoints.MQGET = embeddedMQGET;
    entryPoints.MQPUT = embeddedMQPUT;
    entryPoints.MQCLOSE = embeddedMQCLOSE;
    entryPoints.MQDISC = embeddedMQDISC;
    entryPoints.MQBEGIN = embeddedMQBEGIN;
    entryPoints.MQCMIT = embeddedMQCMIT;
    entryPoints.MQBACK = embeddedMQBACK;
    entryPoints.MQINQ = embeddedMQINQ;
    return entryPoints;
}

} // namespace qmgr
