// SPDX-License-Identifier: Apache-2.0
// The C entry points of libtwinfeed_mqi: the embedded queue manager as an MQI library, to be
// loaded at run time like a queue manager product's own (also under the name libmqm_r.so).
// Every name an MQI binding looks up is here: the calls the queue manager does not implement
// fail with MQRC_FUNCTION_NOT_SUPPORTED instead of being missing.

#include "platform/LibraryExport.h"
#include "qmgr/AsyncConsumers.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueInquiry.h"
#include "qmgr/QueueManager.h"
#include "qmgr/QueueSettings.h"
#include "qmgr/Reasons.h"
#include "qmgr/StructureVersions.h"

#include <cstdio>
#include <utility>

using namespace mq;
using qmgr::QueueManager;

namespace {

// Turns the exported C calls into work for the embedded queue manager in one of two ways. Calls
// held by the entry-point table are forwarded to it with their arguments unchanged; the others run
// a lambda inside qmgr::report, which is given the caller's CompCode and Reason pointers and takes
// the outcome from the reason the lambda returns. Those wrapped calls cast the untyped pointers of
// the MQI signature to their structures and pass them to the QueueManager or AsyncConsumers
// singleton or, for message properties, to the connection's MessageHandles. The table is the one
// piece of state kept here.
const MqiEntryPoints& embedded()
{
    // Built by the first call that needs it, not when the library is loaded, and built once even
    // if several threads make that first call together.
    static const MqiEntryPoints entryPoints = qmgr::embeddedEntryPoints();
    return entryPoints;
}

// Goes through report like the implemented calls, so the completion code and reason are set in the
// same way. The connection handle is not looked at: a bad one gets this same answer.
void notSupported(PMQLONG CompCode, PMQLONG Reason)
{
    qmgr::report(CompCode, Reason, [] { return MQRC_FUNCTION_NOT_SUPPORTED; });
}

// A message-handle call on the connection's handles.
template <class Call>
void onMessageHandles(MQHCONN hconn, PMQLONG CompCode, PMQLONG Reason, Call call)
{
    // messageHandles supplies the MessageHandles that the callable works on. Both the lookup by
    // hconn and the callable run inside report, so a reason from either of them reaches the
    // application.
    qmgr::report(CompCode, Reason,
                 [&] { return QueueManager::instance().messageHandles(hconn, call); });
}

// The open option that a put's context option needs.
MQLONG contextOpenOption(MQLONG putOptions)
{
    // A put option that is not in this table, such as MQPMO_DEFAULT_CONTEXT, adds nothing to the
    // open.
    const std::pair<MQLONG, MQLONG> options[] = {
        {MQPMO_PASS_IDENTITY_CONTEXT, MQOO_PASS_IDENTITY_CONTEXT},
        {MQPMO_PASS_ALL_CONTEXT, MQOO_PASS_ALL_CONTEXT},
        {MQPMO_SET_IDENTITY_CONTEXT, MQOO_SET_IDENTITY_CONTEXT},
        {MQPMO_SET_ALL_CONTEXT, MQOO_SET_ALL_CONTEXT},
    };
    // Starts from 0, which is also the answer for a put without a context option. Options given
    // together add up, so contradictory ones are not refused here: each brings its own open
    // option.
    MQLONG open = 0;
    for (const auto& [put, needed] : options)
        if (putOptions & put)
            open |= needed;
    return open;
}

// MQPUT1: an open for output (with the context option that the put's needs), the put and the
// close, as the MQI describes it.
MQLONG putOne(MQHCONN hconn, MQOD* od, MQMD* md, MQPMO* pmo, MQLONG length, const void* buffer)
{
    QueueManager& queueManager = QueueManager::instance();
    // Other object types are refused before anything is opened, so there is no handle to give
    // back. ObjectType is read only when the descriptor has passed its check; one that fails it
    // skips this test and goes on to open as it is.
    if (qmgr::checkObjectDescriptor(od) == MQRC_NONE && od->ObjectType != MQOT_Q &&
        od->ObjectType != MQOT_TOPIC)
        return MQRC_OBJECT_TYPE_ERROR;
    // Options is read only from a structure that has passed its check. With a rejected pmo the
    // open asks for output alone, and the same pmo still goes to put.
    const MQLONG context =
        qmgr::checkPutMessageOptions(pmo) == MQRC_NONE ? contextOpenOption(pmo->Options) : 0;
    MQHOBJ hobj = MQHO_UNUSABLE_HOBJ;
    // A failed open returns from outside the try block: no handle was obtained, so none is closed.
    if (MQLONG reason = queueManager.open(hconn, od, MQOO_OUTPUT | context, &hobj))
        return reason;
    MQLONG reason = MQRC_UNEXPECTED_ERROR;
    // The application never sees hobj and could not close it itself, so an exception from put must
    // not skip the close. The result of that close is dropped in favour of the exception.
    try {
        reason = queueManager.put(hconn, hobj, md, pmo, length, buffer);
    } catch (...) {
        queueManager.close(hconn, &hobj, MQCO_NONE);
        throw;
    }
    MQLONG closed = queueManager.close(hconn, &hobj, MQCO_NONE);
    // The put's own failure comes first: a put that fails with MQRC_Q_FULL returns that reason
    // whatever the close says. If the put succeeded and the close returns MQRC_CONNECTION_BROKEN,
    // the call returns MQRC_CONNECTION_BROKEN.
    return qmgr::succeeded(reason) && closed != MQRC_NONE ? closed : reason;
}

} // namespace

extern "C" {

TWINFEED_EXPORT void MQCONN(PMQCHAR QMgrName, PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQCONN(QMgrName, Hconn, CompCode, Reason);
}

// Connect options are checked; a local connection is then made as MQCONN makes it.
TWINFEED_EXPORT void MQCONNX(PMQCHAR QMgrName, PMQVOID ConnectOpts, PMQHCONN Hconn,
                             PMQLONG CompCode, PMQLONG Reason)
{
    qmgr::report(CompCode, Reason, [&] {
        // The options are checked before connecting, so a refused call makes no connection. The
        // refusal of a client connection also gets a line on stderr, because the reason code alone
        // does not tell the user which kind of connection to ask for.
        if (MQLONG reason = qmgr::checkConnectOptions(static_cast<const MQCNO*>(ConnectOpts))) {
            if (reason == MQRC_ENVIRONMENT_ERROR)
                std::fputs("libtwinfeed_mqi: MQCONNX asked for a client connection, refused with "
                           "MQRC_ENVIRONMENT_ERROR (2012): the embedded queue manager TWINFEED "
                           "takes local connections only\n",
                           stderr);
            // A refused call still gives the handle a defined value, so the application does not
            // go on with whatever its variable held before. A null Hconn is allowed for on this
            // path.
            if (Hconn)
                *Hconn = MQHC_DEF_HCONN;
            return reason;
        }
        return QueueManager::instance().connect(QMgrName, Hconn);
    });
}

// Hconn stays a pointer all the way down because in the MQI a disconnect replaces the
// application's handle. MQCLOSE passes Hobj by pointer for the same reason.
TWINFEED_EXPORT void MQDISC(PMQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQDISC(Hconn, CompCode, Reason);
}

TWINFEED_EXPORT void MQOPEN(MQHCONN Hconn, PMQVOID ObjDesc, MQLONG Options, PMQHOBJ Hobj,
                            PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQOPEN(Hconn, ObjDesc, Options, Hobj, CompCode, Reason);
}

TWINFEED_EXPORT void MQCLOSE(MQHCONN Hconn, PMQHOBJ Hobj, MQLONG Options, PMQLONG CompCode,
                             PMQLONG Reason)
{
    embedded().MQCLOSE(Hconn, Hobj, Options, CompCode, Reason);
}

TWINFEED_EXPORT void MQGET(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID GetMsgOpts,
                           MQLONG BufferLength, PMQVOID Buffer, PMQLONG DataLength,
                           PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQGET(Hconn, Hobj, MsgDesc, GetMsgOpts, BufferLength, Buffer, DataLength, CompCode,
                     Reason);
}

TWINFEED_EXPORT void MQPUT(MQHCONN Hconn, MQHOBJ Hobj, PMQVOID MsgDesc, PMQVOID PutMsgOpts,
                           MQLONG BufferLength, PMQVOID Buffer, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQPUT(Hconn, Hobj, MsgDesc, PutMsgOpts, BufferLength, Buffer, CompCode, Reason);
}

TWINFEED_EXPORT void MQPUT1(MQHCONN Hconn, PMQVOID ObjDesc, PMQVOID MsgDesc, PMQVOID PutMsgOpts,
                            MQLONG BufferLength, PMQVOID Buffer, PMQLONG CompCode, PMQLONG Reason)
{
    // The open, the put and the close share one report, so the application gets a single
    // completion code and reason for all three. The structures are cast, not copied: what the put
    // writes to them lands in the application's own MQMD and MQPMO.
    qmgr::report(CompCode, Reason, [&] {
        return putOne(Hconn, static_cast<MQOD*>(ObjDesc), static_cast<MQMD*>(MsgDesc),
                      static_cast<MQPMO*>(PutMsgOpts), BufferLength, Buffer);
    });
}

TWINFEED_EXPORT void MQINQ(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
                           MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength,
                           PMQCHAR CharAttrs, PMQLONG CompCode, PMQLONG Reason)
{
    qmgr::report(CompCode, Reason, [&] {
        qmgr::InquiredObject object;
        // Has to be set before inquire fills in the object. Counting open handles tries every lock
        // byte of the queue's two ranges, 2 x 1024 of them, so it is asked for only when a
        // selector wants one of the counts.
        object.countOpenHandles = qmgr::asksForOpenCounts(SelectorCount, Selectors);
        // A reason from the lookup, such as one for a bad handle, comes before those for bad
        // selectors or buffers, which answerInquiry finds only after this.
        if (MQLONG reason = QueueManager::instance().inquire(Hconn, Hobj, object))
            return reason;
        return qmgr::answerInquiry(object, SelectorCount, Selectors, IntAttrCount, IntAttrs,
                                   CharAttrLength, CharAttrs);
    });
}

TWINFEED_EXPORT void MQSET(MQHCONN Hconn, MQHOBJ Hobj, MQLONG SelectorCount, PMQLONG Selectors,
                           MQLONG IntAttrCount, PMQLONG IntAttrs, MQLONG CharAttrLength,
                           PMQCHAR CharAttrs, PMQLONG CompCode, PMQLONG Reason)
{
    qmgr::report(CompCode, Reason, [&] {
        // The six selector and attribute arguments travel as one QueueSettings, a temporary that
        // lives until set has returned.
        return QueueManager::instance().set(Hconn, Hobj,
                                            qmgr::QueueSettings(SelectorCount, Selectors,
                                                                IntAttrCount, IntAttrs,
                                                                CharAttrLength, CharAttrs));
    });
}

// Asynchronous consumption: callbacks registered by MQCB, delivered after MQCTL START.
TWINFEED_EXPORT void MQCB(MQHCONN Hconn, MQLONG Operation, PMQVOID CallbackDesc, MQHOBJ Hobj,
                          PMQVOID MsgDesc, PMQVOID GetMsgOpts, PMQLONG CompCode, PMQLONG Reason)
{
    qmgr::report(CompCode, Reason, [&] {
        return qmgr::AsyncConsumers::instance().callback(
            Hconn, Operation, static_cast<const MQCBD*>(CallbackDesc), Hobj,
            static_cast<const MQMD*>(MsgDesc), static_cast<const MQGMO*>(GetMsgOpts));
    });
}

TWINFEED_EXPORT void MQCTL(MQHCONN Hconn, MQLONG Operation, PMQVOID ControlOpts, PMQLONG CompCode,
                           PMQLONG Reason)
{
    // The same AsyncConsumers instance that MQCB registers with, which is how a control call
    // reaches the callbacks set up before it.
    qmgr::report(CompCode, Reason, [&] {
        return qmgr::AsyncConsumers::instance().control(Hconn, Operation,
                                                        static_cast<const MQCTLO*>(ControlOpts));
    });
}

// A unit of work of the queue manager alone: MQBEGIN starts one (with no other resource manager
// to take part, CC 1 and MQRC_NO_EXTERNAL_PARTICIPANTS); the first get or put in syncpoint does
// too.
TWINFEED_EXPORT void MQBEGIN(MQHCONN Hconn, PMQVOID BeginOptions, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQBEGIN(Hconn, BeginOptions, CompCode, Reason);
}

TWINFEED_EXPORT void MQCMIT(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQCMIT(Hconn, CompCode, Reason);
}

TWINFEED_EXPORT void MQBACK(MQHCONN Hconn, PMQLONG CompCode, PMQLONG Reason)
{
    embedded().MQBACK(Hconn, CompCode, Reason);
}

TWINFEED_EXPORT void MQSUB(MQHCONN Hconn, PMQVOID SubDesc, PMQHOBJ Hobj, PMQHOBJ Hsub,
                           PMQLONG CompCode, PMQLONG Reason)
{
    // SubDesc is not const and both handles are pointers, since a subscribe call gives results
    // back through them: Hobj for the queue the publications arrive on, Hsub for the subscription
    // itself.
    qmgr::report(CompCode, Reason, [&] {
        return QueueManager::instance().subscribe(Hconn, static_cast<MQSD*>(SubDesc), Hobj, Hsub);
    });
}

TWINFEED_EXPORT void MQSUBRQ(MQHCONN Hconn, MQHOBJ Hsub, MQLONG Action, PMQVOID SubRqOpts,
                             PMQLONG CompCode, PMQLONG Reason)
{
    // Works on the Hsub that MQSUB returned, not on its Hobj. The options are writable because the
    // MQI returns the number of publications in them.
    qmgr::report(CompCode, Reason, [&] {
        return QueueManager::instance().requestPublications(Hconn, Hsub, Action,
                                                            static_cast<MQSRO*>(SubRqOpts));
    });
}

// Not implemented: status.

TWINFEED_EXPORT void MQSTAT(MQHCONN, MQLONG, PMQVOID, PMQLONG CompCode, PMQLONG Reason)
{
    // The unnamed parameters are not read, so the application's status structure keeps its
    // contents.
    notSupported(CompCode, Reason);
}

TWINFEED_EXPORT void MQCRTMH(MQHCONN Hconn, PMQVOID CrtMsgHOpts, PMQHMSG Hmsg, PMQLONG CompCode,
                             PMQLONG Reason)
{
    // The handle is created among those of Hconn, so the later calls on it are looked up through a
    // connection handle too.
    onMessageHandles(Hconn, CompCode, Reason, [&](qmgr::MessageHandles& handles) {
        return handles.create(static_cast<const MQCMHO*>(CrtMsgHOpts), Hmsg);
    });
}

TWINFEED_EXPORT void MQDLTMH(MQHCONN Hconn, PMQHMSG Hmsg, PMQVOID DltMsgHOpts, PMQLONG CompCode,
                             PMQLONG Reason)
{
    // Takes the address of the handle, where the property calls take its value, so that remove can
    // change the application's variable.
    onMessageHandles(Hconn, CompCode, Reason, [&](qmgr::MessageHandles& handles) {
        return handles.remove(Hmsg, static_cast<const MQDMHO*>(DltMsgHOpts));
    });
}

TWINFEED_EXPORT void MQSETMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID SetPropOpts, PMQVOID Name,
                             PMQVOID PropDesc, MQLONG Type, MQLONG ValueLength, PMQVOID Value,
                             PMQLONG CompCode, PMQLONG Reason)
{
    onMessageHandles(Hconn, CompCode, Reason, [&](qmgr::MessageHandles& handles) {
        return handles.setProperty(Hmsg, static_cast<const MQSMPO*>(SetPropOpts),
                                   static_cast<const MQCHARV*>(Name), static_cast<MQPD*>(PropDesc),
                                   Type, ValueLength, Value);
    });
}

TWINFEED_EXPORT void MQINQMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID InqPropOpts, PMQVOID Name,
                             PMQVOID PropDesc, PMQLONG Type, MQLONG ValueLength, PMQVOID Value,
                             PMQLONG DataLength, PMQLONG CompCode, PMQLONG Reason)
{
    // Unlike in MQSETMP the options are writable here, as are Type and DataLength: an inquiry
    // answers through them as well as through the value buffer.
    onMessageHandles(Hconn, CompCode, Reason, [&](qmgr::MessageHandles& handles) {
        return handles.inquireProperty(
            Hmsg, static_cast<MQIMPO*>(InqPropOpts), static_cast<const MQCHARV*>(Name),
            static_cast<MQPD*>(PropDesc), Type, ValueLength, Value, DataLength);
    });
}

TWINFEED_EXPORT void MQDLTMP(MQHCONN Hconn, MQHMSG Hmsg, PMQVOID DltPropOpts, PMQVOID Name,
                             PMQLONG CompCode, PMQLONG Reason)
{
    // Options and name are both passed as const: a deletion reports nothing but its reason.
    onMessageHandles(Hconn, CompCode, Reason, [&](qmgr::MessageHandles& handles) {
        return handles.deleteProperty(Hmsg, static_cast<const MQDMPO*>(DltPropOpts),
                                      static_cast<const MQCHARV*>(Name));
    });
}

} // extern "C"
