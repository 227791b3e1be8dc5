// SPDX-License-Identifier: Apache-2.0
/* Asynchronous consumption as a C program written for an MQ product uses it: its own structure
 * definitions, the MQI library loaded as libmqm_r.so (or linked), callbacks registered with MQCB
 * and delivered after MQCTL. Each callback call is recorded and compared with the calls expected:
 * the call types of consumers and their messages, a browse consumer, truncation, MQI calls made
 * from a callback, delivery on a thread of the connection and MQDISC while it runs, a consumer
 * woken by a put of another process, a process forked meanwhile, and the event handler on
 * `twinfeed-qm stop`.
 *
 * usage: mqi_async_consume_test TWINFEED_QM  (the path of twinfeed-qm, to define the queues)
 *        mqi_async_consume_test --put QUEUE TEXT  (the other process: puts one message) */

#define _GNU_SOURCE
/* MQOD and MQPMO as version 1, no longer than a version-1 caller's. */
#define MQI_MQOD_VERSION 1
#define MQI_MQPMO_VERSION 1
#include "Binding.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG CallType;
    MQHOBJ Hobj;
    MQPTR CallbackArea;
    MQPTR ConnectionArea;
    MQLONG CompCode;
    MQLONG Reason;
    MQLONG State;
    MQLONG DataLength;
    MQLONG BufferLength;
    MQLONG Flags;
    MQLONG ReconnectDelay;
} MQCBC;

typedef void MQCB_FUNCTION(MQHCONN, void*, void*, void*, MQCBC*);

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG CallbackType;
    MQLONG Options;
    MQPTR CallbackArea;
    MQPTR CallbackFunction;
    char CallbackName[128];
    MQLONG MaxMsgLength;
} MQCBD;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Reserved;
    MQPTR ConnectionArea;
} MQCTLO;

/* The published lengths (64-bit). */
_Static_assert(sizeof(MQCBD) == 168, "MQCBD v1");
_Static_assert(offsetof(MQCBC, ReconnectDelay) == 56 && sizeof(MQCBC) == 64, "MQCBC v1, v2");
_Static_assert(sizeof(MQCTLO) == 24, "MQCTLO v1");

enum {
    MQHO_NONE = 0,
    MQOO_INPUT_SHARED = 2,
    MQOO_BROWSE = 8,
    MQOO_OUTPUT = 16,
    MQOT_Q = 1,
    MQGMO_WAIT = 1,
    MQGMO_SYNCPOINT = 2,
    MQGMO_NO_SYNCPOINT = 4,
    MQGMO_BROWSE_FIRST = 16,
    MQGMO_ACCEPT_TRUNCATED_MSG = 64,
    MQWI_UNLIMITED = -1,
    MQPMO_SYNCPOINT = 2,
    MQPMO_NO_SYNCPOINT = 4,
    MQCBT_MESSAGE_CONSUMER = 1,
    MQCBT_EVENT_HANDLER = 2,
    MQCBDO_START_CALL = 1,
    MQCBDO_STOP_CALL = 4,
    MQCBDO_REGISTER_CALL = 0x100,
    MQCBDO_DEREGISTER_CALL = 0x200,
    MQCBDO_FAIL_IF_QUIESCING = 0x2000,
    MQCBCT_START_CALL = 1,
    MQCBCT_STOP_CALL = 2,
    MQCBCT_REGISTER_CALL = 3,
    MQCBCT_DEREGISTER_CALL = 4,
    MQCBCT_EVENT_CALL = 5,
    MQCBCT_MSG_REMOVED = 6,
    MQCBCT_MSG_NOT_REMOVED = 7,
    MQCTLO_FAIL_IF_QUIESCING = 0x2000,
    MQOP_START = 1,
    MQOP_START_WAIT = 2,
    MQOP_STOP = 4,
    MQOP_REGISTER = 0x100,
    MQOP_DEREGISTER = 0x200,
    MQOP_SUSPEND = 0x10000,
    MQOP_RESUME = 0x20000,
    MQRC_CONNECTION_BROKEN = 2009,
    MQRC_ENVIRONMENT_ERROR = 2012,
    MQRC_NO_MSG_AVAILABLE = 2033,
    MQRC_NOT_OPEN_FOR_BROWSE = 2036,
    MQRC_TRUNCATED_MSG_ACCEPTED = 2079,
    MQRC_TRUNCATED_MSG_FAILED = 2080,
    MQRC_Q_MGR_STOPPING = 2162,
    MQRC_CBD_ERROR = 2444,
    MQRC_NO_CALLBACKS_ACTIVE = 2446,
    MQRC_CALLBACK_TYPE_ERROR = 2483,
    MQRC_CBD_OPTIONS_ERROR = 2484,
    MQRC_MAX_MSG_LENGTH_ERROR = 2485,
    MQRC_CALLBACK_ROUTINE_ERROR = 2486,
    MQRC_CALLBACK_LINK_ERROR = 2487,
    MQRC_OPERATION_ERROR = 2488,
};

static MQOD odFor(const char* name)
{
    MQOD od;
    memset(&od, 0, sizeof od);
    memcpy(od.StrucId, "OD  ", 4);
    od.Version = 1;
    od.ObjectType = MQOT_Q;
    memset(od.ObjectName, ' ', sizeof od.ObjectName);
    memcpy(od.ObjectName, name, strlen(name));
    return od;
}

static MQMD mdDefault(void)
{
    MQMD md;
    memset(&md, 0, sizeof md);
    memcpy(md.StrucId, "MD  ", 4);
    md.Version = 2;
    md.Encoding = 546;
    md.CodedCharSetId = 819;
    memcpy(md.Format, "MQSTR   ", 8);
    md.Priority = -1;
    md.Persistence = 2;
    md.OriginalLength = -1;
    md.MsgSeqNumber = 1;
    return md;
}

static MQGMO gmoWith(MQLONG options, MQLONG waitInterval)
{
    MQGMO gmo;
    memset(&gmo, 0, sizeof gmo);
    memcpy(gmo.StrucId, "GMO ", 4);
    gmo.Version = 4;
    gmo.Options = options;
    gmo.WaitInterval = waitInterval;
    gmo.MatchOptions = 3;
    return gmo;
}

/* As a binding fills it: a NUL-cleared name, FAIL_IF_QUIESCING always set. */
static MQCBD cbdFor(MQLONG type, MQLONG options, MQCB_FUNCTION* function, void* area,
                    MQLONG maxMsgLength)
{
    MQCBD cbd;
    memset(&cbd, 0, sizeof cbd);
    memcpy(cbd.StrucId, "CBD ", 4);
    cbd.Version = 1;
    cbd.CallbackType = type;
    cbd.Options = options | MQCBDO_FAIL_IF_QUIESCING;
    cbd.CallbackArea = area;
    /* The field is a data pointer, as the MQI declares it; POSIX makes the two the same. */
    memcpy(&cbd.CallbackFunction, &function, sizeof function);
    cbd.MaxMsgLength = maxMsgLength;
    return cbd;
}

static MQCTLO ctloWith(void* connectionArea)
{
    MQCTLO ctlo;
    memset(&ctlo, 0, sizeof ctlo);
    memcpy(ctlo.StrucId, "CTLO", 4);
    ctlo.Version = 1;
    ctlo.Options = MQCTLO_FAIL_IF_QUIESCING;
    ctlo.ConnectionArea = connectionArea;
    return ctlo;
}

static void put(MQHCONN hconn, MQHOBJ hobj, const char* text)
{
    MQMD md = mdDefault();
    MQPMO pmo;
    memset(&pmo, 0, sizeof pmo);
    memcpy(pmo.StrucId, "PMO ", 4);
    pmo.Version = 1;
    pmo.Options = MQPMO_NO_SYNCPOINT;
    MQLONG cc, rc;
    mqi.MQPUT(hconn, hobj, &md, &pmo, (MQLONG)strlen(text), (void*)text, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

/* The messages on the queue, got one by one (so removed), joined by '|'. */
static void drain(MQHCONN hconn, MQHOBJ hobj, char* joined, size_t size)
{
    joined[0] = 0;
    for (;;) {
        char buffer[64];
        MQMD md = mdDefault();
        MQGMO gmo = gmoWith(MQGMO_NO_SYNCPOINT, 0);
        MQLONG length = 0, cc, rc;
        mqi.MQGET(hconn, hobj, &md, &gmo, sizeof buffer - 1, buffer, &length, &cc, &rc);
        if (cc != MQCC_OK)
            return;
        buffer[length] = 0;
        if (joined[0])
            strncat(joined, "|", size - strlen(joined) - 1);
        strncat(joined, buffer, size - strlen(joined) - 1);
    }
}

/* What each callback call was given. */
typedef struct {
    MQLONG callType;
    MQLONG compCode;
    MQLONG reason;
    MQHOBJ hobj;
    void* callbackArea;
    void* connectionArea;
    MQLONG dataLength;
    MQLONG bufferLength;
    int hasDescriptor; /* MQMD and MQGMO passed */
    char text[32];
    pthread_t thread;
} Call;

static pthread_mutex_t callsMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t callsChanged = PTHREAD_COND_INITIALIZER;
static Call calls[64];
static int callCount = 0;

static void resetCalls(void)
{
    pthread_mutex_lock(&callsMutex);
    callCount = 0;
    pthread_mutex_unlock(&callsMutex);
}

static void record(void* md, void* gmo, void* buffer, const MQCBC* context)
{
    pthread_mutex_lock(&callsMutex);
    if (callCount < (int)(sizeof calls / sizeof *calls)) {
        Call* call = &calls[callCount++];
        memset(call, 0, sizeof *call);
        call->callType = context->CallType;
        call->compCode = context->CompCode;
        call->reason = context->Reason;
        call->hobj = context->Hobj;
        call->callbackArea = context->CallbackArea;
        call->connectionArea = context->ConnectionArea;
        call->dataLength = context->DataLength;
        call->bufferLength = context->BufferLength;
        call->hasDescriptor = md != NULL && gmo != NULL;
        MQLONG n = context->BufferLength < 31 ? context->BufferLength : 31;
        if (buffer && n > 0)
            memcpy(call->text, buffer, (size_t)n);
        call->thread = pthread_self();
    }
    pthread_cond_broadcast(&callsChanged);
    pthread_mutex_unlock(&callsMutex);
}

/* Waits until a call has this type and reason, or until there are this many calls; guarded
 * against a hang, not timed: 0 when it did not come. */
static int awaitCalls(MQLONG callType, MQLONG reason, int count)
{
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 30;
    pthread_mutex_lock(&callsMutex);
    int found = 0;
    for (;;) {
        found = count > 0 && callCount >= count;
        for (int i = 0; i < callCount && !found; ++i)
            found = calls[i].callType == callType && calls[i].reason == reason;
        if (found || pthread_cond_timedwait(&callsChanged, &callsMutex, &until) != 0)
            break;
    }
    pthread_mutex_unlock(&callsMutex);
    return found;
}

static int awaitCall(MQLONG callType, MQLONG reason)
{
    return awaitCalls(callType, reason, 0);
}

static int awaitCount(int count)
{
    return awaitCalls(-1, -1, count);
}

/* One expected call: its type, completion and reason codes, and the message text passed. */
typedef struct {
    MQLONG callType;
    MQLONG compCode;
    MQLONG reason;
    const char* text;
} Expected;

static void checkCalls(const char* name, const Expected* expected, int count, MQHOBJ hobj,
                       void* area, void* connectionArea)
{
    pthread_mutex_lock(&callsMutex);
    if (callCount != count)
        fprintf(stderr, "%s: %d calls, expected %d\n", name, callCount, count), ++failures;
    for (int i = 0; i < callCount && i < count; ++i) {
        const Call* call = &calls[i];
        const Expected* want = &expected[i];
        int message = want->text != NULL;
        if (call->callType != want->callType || call->compCode != want->compCode ||
            call->reason != want->reason || (message && strcmp(call->text, want->text) != 0) ||
            call->hobj != hobj || call->callbackArea != area ||
            /* The first registration's call comes before MQCTL gives a ConnectionArea. */
            (call->callType != MQCBCT_REGISTER_CALL && call->connectionArea != connectionArea)) {
            fprintf(stderr,
                    "%s: call %d is type %d CC %d reason %d \"%s\" (Hobj %d), expected type %d "
                    "CC %d reason %d \"%s\" (Hobj %d)\n",
                    name, i, (int)call->callType, (int)call->compCode, (int)call->reason,
                    call->text, (int)call->hobj, (int)want->callType, (int)want->compCode,
                    (int)want->reason, message ? want->text : "", (int)hobj);
            ++failures;
        }
    }
    pthread_mutex_unlock(&callsMutex);
}

/* Records each call; stops the connection when told there is no message. */
static void stopWhenEmpty(MQHCONN hconn, void* md, void* gmo, void* buffer, MQCBC* context)
{
    record(md, gmo, buffer, context);
    if (context->Reason == MQRC_NO_MSG_AVAILABLE) {
        MQLONG cc, rc;
        mqi.MQCTL(hconn, MQOP_STOP, NULL, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    }
}

static void recordCall(MQHCONN hconn, void* md, void* gmo, void* buffer, MQCBC* context)
{
    (void)hconn;
    record(md, gmo, buffer, context);
}

#define COUNT(array) ((int)(sizeof array / sizeof *array))
#define CALL(type, cc, rc, text)                                                                   \
    {                                                                                              \
        MQCBCT_##type, MQCC_##cc, rc, text                                                         \
    }

/* One consumer under MQCTL START_WAIT, stopped from its callback once the queue is empty: the
 * calls it gets, and what is left on the queue. */
static void runConsumerCases(MQHCONN hconn)
{
    static const char* const kOne[] = {"one"};
    static const char* const kTwo[] = {"one", "two"};
    static const char* const kLong[] = {"longer"};
    static const Expected kRemoved[] = {CALL(REGISTER_CALL, OK, MQRC_NONE, NULL),
                                        CALL(START_CALL, OK, MQRC_NONE, NULL),
                                        CALL(MSG_REMOVED, OK, MQRC_NONE, "one"),
                                        CALL(MSG_REMOVED, OK, MQRC_NONE, "two"),
                                        CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL),
                                        CALL(STOP_CALL, OK, MQRC_NONE, NULL),
                                        CALL(DEREGISTER_CALL, OK, MQRC_NONE, NULL)};
    static const Expected kBrowsed[] = {CALL(MSG_NOT_REMOVED, OK, MQRC_NONE, "one"),
                                        CALL(MSG_NOT_REMOVED, OK, MQRC_NONE, "two"),
                                        CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    static const Expected kTruncatedKept[] = {
        CALL(MSG_NOT_REMOVED, WARNING, MQRC_TRUNCATED_MSG_FAILED, "lon"),
        CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    static const Expected kTruncatedRemoved[] = {
        CALL(MSG_REMOVED, WARNING, MQRC_TRUNCATED_MSG_ACCEPTED, "lon"),
        CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    static const Expected kBrowsedTruncated[] = {
        CALL(MSG_NOT_REMOVED, WARNING, MQRC_TRUNCATED_MSG_ACCEPTED, "lon"),
        CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    static const Expected kNoWait[] = {CALL(MSG_REMOVED, OK, MQRC_NONE, "one"),
                                       CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    static const struct {
        const char* name;
        MQLONG cbdOptions;
        MQLONG gmoOptions;
        MQLONG waitInterval;
        MQLONG maxMsgLength;
        const char* const* messages;
        int messageCount;
        const Expected* calls;
        int callCount;
        const char* left; /* on the queue afterwards */
    } kCases[] = {
        {"whole messages, every call type",
         MQCBDO_REGISTER_CALL | MQCBDO_START_CALL | MQCBDO_STOP_CALL | MQCBDO_DEREGISTER_CALL,
         MQGMO_NO_SYNCPOINT | MQGMO_WAIT, 50, -1, kTwo, 2, kRemoved, COUNT(kRemoved), ""},
        {"browse: each message once, none removed", 0, MQGMO_BROWSE_FIRST | MQGMO_WAIT, 50, -1,
         kTwo, 2, kBrowsed, COUNT(kBrowsed), "one|two"},
        {"truncated and not accepted: kept", 0, MQGMO_WAIT, 50, 3, kLong, 1, kTruncatedKept,
         COUNT(kTruncatedKept), "longer"},
        {"truncated and accepted: removed", 0, MQGMO_WAIT | MQGMO_ACCEPT_TRUNCATED_MSG, 50, 3,
         kLong, 1, kTruncatedRemoved, COUNT(kTruncatedRemoved), ""},
        {"browse, truncated: passed once", 0, MQGMO_BROWSE_FIRST | MQGMO_WAIT, 50, 3, kLong, 1,
         kBrowsedTruncated, COUNT(kBrowsedTruncated), "longer"},
        {"no wait: told at once the queue is empty", 0, MQGMO_NO_SYNCPOINT, 0, -1, kOne, 1, kNoWait,
         COUNT(kNoWait), ""},
    };
    MQLONG cc, rc;
    MQOD od = odFor("Q1");
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_OUTPUT, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    int area = 0, connectionArea = 0;
    for (int i = 0; i < COUNT(kCases); ++i) {
        resetCalls();
        for (int m = 0; m < kCases[i].messageCount; ++m)
            put(hconn, hobj, kCases[i].messages[m]);
        MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, kCases[i].cbdOptions, stopWhenEmpty, &area,
                           kCases[i].maxMsgLength);
        MQMD md = mdDefault();
        MQGMO gmo = gmoWith(kCases[i].gmoOptions, kCases[i].waitInterval);
        mqi.MQCB(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        MQCTLO ctlo = ctloWith(&connectionArea);
        mqi.MQCTL(hconn, MQOP_START_WAIT, &ctlo, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        mqi.MQCB(hconn, MQOP_DEREGISTER, &cbd, hobj, NULL, NULL, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        checkCalls(kCases[i].name, kCases[i].calls, kCases[i].callCount, hobj, &area,
                   &connectionArea);
        char left[128];
        drain(hconn, hobj, left, sizeof left);
        if (strcmp(left, kCases[i].left) != 0)
            fprintf(stderr, "%s: \"%s\" left, expected \"%s\"\n", kCases[i].name, left,
                    kCases[i].left),
                ++failures;
    }
    mqi.MQCLOSE(hconn, &hobj, 0, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

/* MQCB's and MQCTL's refusals. */
static void runRefusals(MQHCONN hconn)
{
    MQLONG cc, rc;
    MQOD od = odFor("Q1");
    MQHOBJ input = 0, output = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED, &input, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &output, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    enum {
        BadStrucId,
        UnknownType,
        UnknownOption,
        ConsumerWithoutHandle,
        MaxMsgLengthBelowFull,
        NoFunction,
        NameAndFunction,
        NameOnly,
        BrowseWithoutBrowseOption,
        UnknownOperation
    };
    static const struct {
        int which;
        const char* name;
        MQLONG rc;
    } kRefusals[] = {
        {BadStrucId, "bad StrucId", MQRC_CBD_ERROR},
        {UnknownType, "unknown CallbackType", MQRC_CALLBACK_TYPE_ERROR},
        {UnknownOption, "unknown option", MQRC_CBD_OPTIONS_ERROR},
        {ConsumerWithoutHandle, "consumer on MQHO_NONE", MQRC_CALLBACK_TYPE_ERROR},
        {MaxMsgLengthBelowFull, "MaxMsgLength -2", MQRC_MAX_MSG_LENGTH_ERROR},
        {NoFunction, "no function, no name", MQRC_CALLBACK_ROUTINE_ERROR},
        {NameAndFunction, "name and function", MQRC_CALLBACK_ROUTINE_ERROR},
        {NameOnly, "a name to load", MQRC_CALLBACK_LINK_ERROR},
        {BrowseWithoutBrowseOption, "browse on a handle without MQOO_BROWSE",
         MQRC_NOT_OPEN_FOR_BROWSE},
        {UnknownOperation, "operation MQOP_START for MQCB", MQRC_OPERATION_ERROR},
    };
    for (int i = 0; i < COUNT(kRefusals); ++i) {
        MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, 0, recordCall, NULL, -1);
        MQMD md = mdDefault();
        MQGMO gmo = gmoWith(MQGMO_WAIT, MQWI_UNLIMITED);
        MQHOBJ hobj = input;
        MQLONG operation = MQOP_REGISTER;
        switch (kRefusals[i].which) {
        case BadStrucId: memcpy(cbd.StrucId, "CBDX", 4); break;
        case UnknownType: cbd.CallbackType = 3; break;
        case UnknownOption: cbd.Options |= 0x10; break;
        case ConsumerWithoutHandle: hobj = MQHO_NONE; break;
        case MaxMsgLengthBelowFull: cbd.MaxMsgLength = -2; break;
        case NoFunction: cbd.CallbackFunction = NULL; break;
        case NameAndFunction: strcpy(cbd.CallbackName, "amqscbf(MessageConsumer)"); break;
        case NameOnly:
            strcpy(cbd.CallbackName, "amqscbf(MessageConsumer)");
            cbd.CallbackFunction = NULL;
            break;
        case BrowseWithoutBrowseOption: gmo.Options = MQGMO_BROWSE_FIRST; break;
        case UnknownOperation: operation = MQOP_START; break;
        }
        mqi.MQCB(hconn, operation, &cbd, hobj, &md, &gmo, &cc, &rc);
        if (cc != MQCC_FAILED || rc != kRefusals[i].rc)
            fprintf(stderr, "MQCB with %s: CC %d reason %d, expected reason %d\n",
                    kRefusals[i].name, (int)cc, (int)rc, (int)kRefusals[i].rc),
                ++failures;
    }
    /* Nothing to start; then a consumer whose handle cannot get (open for output only) is
     * refused as its MQGET would be. */
    MQCTLO ctlo = ctloWith(NULL);
    mqi.MQCTL(hconn, MQOP_START, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_NO_CALLBACKS_ACTIVE);
    mqi.MQCTL(hconn, MQOP_REGISTER, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_OPERATION_ERROR);
    MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, 0, recordCall, NULL, -1);
    MQMD md = mdDefault();
    MQGMO gmo = gmoWith(MQGMO_WAIT, MQWI_UNLIMITED);
    mqi.MQCB(hconn, MQOP_REGISTER, &cbd, output, &md, &gmo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, 2037 /* MQRC_NOT_OPEN_FOR_INPUT */);
    mqi.MQCLOSE(hconn, &input, 0, &cc, &rc);
    mqi.MQCLOSE(hconn, &output, 0, &cc, &rc);
}

/* A callback that makes MQI calls on its own connection: each message is copied to Q2 in a unit
 * of work and committed; on the empty queue the consumer deregisters itself, which ends
 * START_WAIT (no consumer left); START_WAIT from inside a callback is refused. */
static MQHOBJ copyTo = 0;

static void copyInUnitOfWork(MQHCONN hconn, void* md, void* gmo, void* buffer, MQCBC* context)
{
    record(md, gmo, buffer, context);
    MQLONG cc, rc;
    if (context->Reason == MQRC_NONE) {
        MQMD copy = mdDefault();
        MQPMO pmo;
        memset(&pmo, 0, sizeof pmo);
        memcpy(pmo.StrucId, "PMO ", 4);
        pmo.Version = 1;
        pmo.Options = MQPMO_SYNCPOINT;
        mqi.MQPUT(hconn, copyTo, &copy, &pmo, context->DataLength, buffer, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        mqi.MQCMIT(hconn, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    } else if (context->Reason == MQRC_NO_MSG_AVAILABLE) {
        MQCTLO ctlo = ctloWith(NULL);
        mqi.MQCTL(hconn, MQOP_START_WAIT, &ctlo, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_ENVIRONMENT_ERROR);
        mqi.MQCB(hconn, MQOP_DEREGISTER, NULL, context->Hobj, NULL, NULL, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    }
}

static void runCallsFromACallback(MQHCONN hconn)
{
    MQLONG cc, rc;
    MQOD od = odFor("Q1"), od2 = odFor("Q2");
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_OUTPUT, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    mqi.MQOPEN(hconn, &od2, MQOO_INPUT_SHARED | MQOO_OUTPUT, &copyTo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    put(hconn, hobj, "alpha");
    put(hconn, hobj, "beta");
    resetCalls();
    MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, 0, copyInUnitOfWork, NULL, -1);
    MQMD md = mdDefault();
    MQGMO gmo = gmoWith(MQGMO_SYNCPOINT | MQGMO_WAIT, 50);
    mqi.MQCB(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQCTLO ctlo = ctloWith(NULL);
    mqi.MQCTL(hconn, MQOP_START_WAIT, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_NO_CALLBACKS_ACTIVE);
    static const Expected kCopied[] = {CALL(MSG_REMOVED, OK, MQRC_NONE, "alpha"),
                                       CALL(MSG_REMOVED, OK, MQRC_NONE, "beta"),
                                       CALL(MSG_NOT_REMOVED, FAILED, MQRC_NO_MSG_AVAILABLE, NULL)};
    checkCalls("calls from a callback", kCopied, COUNT(kCopied), hobj, NULL, NULL);
    char left[64], copied[64];
    drain(hconn, hobj, left, sizeof left);
    drain(hconn, copyTo, copied, sizeof copied);
    CHECK(strcmp(left, "") == 0 && strcmp(copied, "alpha|beta") == 0);
    mqi.MQCLOSE(hconn, &hobj, 0, &cc, &rc);
    mqi.MQCLOSE(hconn, &copyTo, 0, &cc, &rc);
}

/* MQCTL START: callbacks on a thread of the connection, woken by a put of another process;
 * suspending a consumer holds its messages back; MQDISC stops delivery (the stop call made
 * before it returns) and deregisters. */
static void runStarted(const char* self)
{
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQOD od = odFor("Q3");
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    resetCalls();
    MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, MQCBDO_STOP_CALL | MQCBDO_DEREGISTER_CALL,
                       recordCall, NULL, -1);
    MQMD md = mdDefault();
    MQGMO gmo = gmoWith(MQGMO_WAIT | MQGMO_NO_SYNCPOINT, MQWI_UNLIMITED);
    mqi.MQCB(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQCTLO ctlo = ctloWith(NULL);
    mqi.MQCTL(hconn, MQOP_START, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    mqi.MQCTL(hconn, MQOP_START, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_OPERATION_ERROR);

    char* first[] = {(char*)self, "--put", "Q3", "from another process", NULL};
    CHECK(runProgram(first));
    CHECK(awaitCount(1));

    /* Suspended, the consumer is not given the next message; resumed, it is. */
    mqi.MQCB(hconn, MQOP_SUSPEND, NULL, hobj, NULL, NULL, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    char* second[] = {(char*)self, "--put", "Q3", "after the resume", NULL};
    CHECK(runProgram(second));
    pthread_mutex_lock(&callsMutex);
    CHECK(callCount == 1);
    pthread_mutex_unlock(&callsMutex);
    mqi.MQCB(hconn, MQOP_RESUME, NULL, hobj, NULL, NULL, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(awaitCount(2));

    /* A process forked meanwhile knows none of the parent's handles and has no delivery of its
     * own; it connects anew. */
    pid_t child = fork();
    if (child == 0) {
        MQLONG childCc, childRc;
        mqi.MQCTL(hconn, MQOP_STOP, NULL, &childCc, &childRc);
        int fine = childRc == 2018; /* MQRC_HCONN_ERROR */
        MQHCONN own = 0;
        mqi.MQCONN("", &own, &childCc, &childRc);
        fine = fine && childCc == MQCC_OK;
        mqi.MQDISC(&own, &childCc, &childRc);
        _exit(fine && childCc == MQCC_OK ? 0 : 1);
    }
    int status = -1;
    CHECK(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0);

    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    static const Expected kStarted[] = {CALL(MSG_REMOVED, OK, MQRC_NONE, "from another process"),
                                        CALL(MSG_REMOVED, OK, MQRC_NONE, "after the resume"),
                                        CALL(STOP_CALL, OK, MQRC_NONE, NULL),
                                        CALL(DEREGISTER_CALL, OK, MQRC_NONE, NULL)};
    checkCalls("started, then disconnected", kStarted, COUNT(kStarted), hobj, NULL, NULL);
    pthread_mutex_lock(&callsMutex);
    CHECK(callCount >= 2 && !pthread_equal(calls[0].thread, pthread_self()) &&
          calls[0].hasDescriptor && calls[0].dataLength == 20);
    pthread_mutex_unlock(&callsMutex);
}

/* `twinfeed-qm stop` reaches the event handler with MQRC_Q_MGR_STOPPING; delivery ends, and
 * START_WAIT returns that reason. */
static void runStop(const char* twinfeedQm)
{
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQOD od = odFor("Q3");
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    resetCalls();
    int handlerArea = 0;
    MQCBD handler = cbdFor(MQCBT_EVENT_HANDLER, 0, recordCall, &handlerArea, -1);
    mqi.MQCB(hconn, MQOP_REGISTER, &handler, MQHO_NONE, NULL, NULL, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQCBD cbd = cbdFor(MQCBT_MESSAGE_CONSUMER, 0, recordCall, NULL, -1);
    MQMD md = mdDefault();
    MQGMO gmo = gmoWith(MQGMO_WAIT, MQWI_UNLIMITED);
    mqi.MQCB(hconn, MQOP_REGISTER, &cbd, hobj, &md, &gmo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQCTLO ctlo = ctloWith(NULL);
    mqi.MQCTL(hconn, MQOP_START, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    char* stop[] = {(char*)twinfeedQm, "stop", NULL};
    CHECK(runProgram(stop));
    CHECK(awaitCall(MQCBCT_EVENT_CALL, MQRC_Q_MGR_STOPPING));
    static const Expected kEvent[] = {CALL(EVENT_CALL, FAILED, MQRC_Q_MGR_STOPPING, NULL)};
    checkCalls("event handler on stop", kEvent, COUNT(kEvent), MQHO_NONE, &handlerArea, NULL);
    /* The connection is broken: a new START is refused with the reason. */
    mqi.MQCTL(hconn, MQOP_START, &ctlo, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_CONNECTION_BROKEN);
    char* start[] = {(char*)twinfeedQm, "start", NULL};
    CHECK(runProgram(start));
}

static int putOne(const char* queue, const char* text)
{
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    MQOD od = odFor(queue);
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &hobj, &cc, &rc);
    put(hconn, hobj, text);
    mqi.MQDISC(&hconn, &cc, &rc);
    return failures ? 1 : 0;
}

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && strcmp(argv[1], "--put") == 0)) {
        fprintf(stderr, "usage: %s TWINFEED_QM | --put QUEUE TEXT\n", argv[0]);
        return 2;
    }
    if (!loadMqi())
        return 1;
    if (argc == 4)
        return putOne(argv[2], argv[3]);

    char folder[] = "/tmp/twinfeed-async-XXXXXX";
    if (!useTemporaryStore(folder))
        return 1;
    char* define[] = {argv[1], "define", "Q1", NULL, NULL};
    int defined = 1;
    for (const char* const* name = (const char* const[]){"Q1", "Q2", "Q3", NULL}; *name; ++name) {
        define[2] = (char*)*name;
        defined = defined && runProgram(define);
    }
    if (!defined) {
        fprintf(stderr, "the queues could not be defined with %s\n", argv[1]);
        ++failures;
    } else {
        MQLONG cc, rc;
        MQHCONN hconn = 0;
        mqi.MQCONN("", &hconn, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        runConsumerCases(hconn);
        runRefusals(hconn);
        runCallsFromACallback(hconn);
        mqi.MQDISC(&hconn, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        runStarted(argv[0]);
        runStop(argv[1]);
    }
    return finish(folder);
}
