// SPDX-License-Identifier: Apache-2.0
/* Publish/subscribe as an MQI program written in C uses it, with structure definitions of its own:
 * MQOPEN of a topic and MQPUT/MQPUT1 publish; MQSUB makes, resumes and alters subscriptions with
 * managed queues or queues of the program's; MQSUBRQ and retained publications; durable
 * subscriptions that outlive the processes that made them, and non-durable ones that end with a
 * killed process. Loads libmqm_r.so from LD_LIBRARY_PATH and resolves the entry points by name.
 *
 * usage: mqi_pubsub_test TWINFEED_QM  (the path of twinfeed-qm, for queues, topics, list-subs) */

#define _GNU_SOURCE
#include "Binding.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. qm() hands it to posix_spawn, so the tool runs
// with the same environment as the test.
extern char** environ;

// MQSUB gets this structure by address, so the order and width of the fields are a binary
// contract, and the assertions below pin it. The call also writes into it: the tests read
// SubCorrelId and ResObjectString back after subscribing.
typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    char ObjectName[48];
    char AlternateUserId[12];
    unsigned char AlternateSecurityId[40];
    MQLONG SubExpiry;
    MQCHARV ObjectString;
    MQCHARV SubName;
    MQCHARV SubUserData;
    unsigned char SubCorrelId[24];
    MQLONG PubPriority;
    unsigned char PubAccountingToken[32];
    char PubApplIdentityData[32];
    MQCHARV SelectionString;
    MQLONG SubLevel;
    MQCHARV ResObjectString;
} MQSD;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG NumPubs;
} MQSRO;

// The offsets include padding. The fields before ObjectString take 4+4+4+48+12+40+4 = 116 bytes,
// and the pointer inside MQCHARV moves it on to 120. Three MQCHARV of 24 bytes each then put
// SubCorrelId at 192. A field added, dropped or resized stops the build here instead of giving the
// library a shifted structure.
_Static_assert(offsetof(MQSD, ObjectString) == 120 && offsetof(MQSD, SubCorrelId) == 192, "MQSD");
_Static_assert(offsetof(MQSD, SelectionString) == 288 && offsetof(MQSD, SubLevel) == 312, "MQSD");
_Static_assert(offsetof(MQSD, ResObjectString) == 320 && sizeof(MQSD) == 344, "MQSD");
_Static_assert(sizeof(MQSRO) == 16, "MQSRO");

// Values repeat between prefixes because they go into different fields or arguments: 8 is
// MQOO_BROWSE, MQOT_TOPIC, MQSO_DURABLE and MQCO_REMOVE_SUB. A constant therefore belongs only
// where its prefix fits. The MQOO, MQPMO and MQSO options are bits, joined with |.
enum {
    MQHO_NONE = 0,
    MQOO_INPUT_AS_Q_DEF = 1,
    MQOO_BROWSE = 8,
    MQOO_OUTPUT = 16,
    MQOO_INQUIRE = 32,
    MQOT_TOPIC = 8,
    MQGMO_NO_SYNCPOINT = 4,
    MQPMO_SYNCPOINT = 2,
    MQPMO_NO_SYNCPOINT = 4,
    MQPMO_WARN_IF_NO_SUBS_MATCHED = 0x80000,
    MQPMO_RETAIN = 0x200000,
    MQSO_ALTER = 1,
    MQSO_CREATE = 2,
    MQSO_RESUME = 4,
    MQSO_DURABLE = 8,
    MQSO_MANAGED = 32,
    MQSO_NEW_PUBLICATIONS_ONLY = 0x1000,
    MQSO_FAIL_IF_QUIESCING = 0x2000,
    MQSO_WILDCARD_CHAR = 0x100000,
    MQSO_SET_CORREL_ID = 0x400000,
    MQCO_NONE = 0,
    MQCO_KEEP_SUB = 4,
    MQCO_REMOVE_SUB = 8,
    MQSR_ACTION_PUBLICATION = 1,
    MQCA_Q_NAME = 2016,
    MQENC_NATIVE = 546,
};

enum {
    MQRC_HOBJ_ERROR = 2019,
    MQRC_NO_MSG_AVAILABLE = 2033,
    MQRC_OPTION_NOT_VALID_FOR_TYPE = 2045,
    MQRC_OPTIONS_ERROR = 2046,
    MQRC_UNKNOWN_OBJECT_NAME = 2085,
    MQRC_SD_ERROR = 2424,
    MQRC_TOPIC_STRING_ERROR = 2425,
    MQRC_NO_SUBSCRIPTION = 2428,
    MQRC_SUBSCRIPTION_IN_USE = 2429,
    MQRC_SUB_ALREADY_EXISTS = 2432,
    MQRC_DURABILITY_NOT_ALTERABLE = 2509,
    MQRC_TOPIC_NOT_ALTERABLE = 2510,
    MQRC_NO_RETAINED_MSG = 2437,
    MQRC_SUB_NAME_ERROR = 2440,
    MQRC_NO_SUBS_MATCHED = 2550,
};

// Set by main before the first qm() call, and used there both as the path to start and as argv[0].
static const char* twinfeedQm;
/* Runs twinfeed-qm with up to three arguments; its standard output into output (may be NULL).
 * Whether it succeeded. */
static int qm(const char* a, const char* b, const char* c, char* output, size_t size)
{
    // The first NULL among a, b and c ends the argument list, so arguments have to be given from
    // the left without gaps.
    char* argv[] = {(char*)twinfeedQm, (char*)a, (char*)b, (char*)c, NULL};
    int out[2];
    if (pipe(out) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child the pipe's write end becomes standard output, and the read end is closed since
    // only the parent reads. Standard error is not redirected, so the tool's messages still show
    // in the test's output.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    int spawned = posix_spawn(&pid, twinfeedQm, &actions, NULL, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end before reading. While it stayed open, read would
    // never report end of file and the loop below would hang after the tool had ended.
    close(out[1]);
    size_t length = 0;
    char scratch[256];
    // Reads append at output + length and leave one byte for the terminator, so a buffer of 8192
    // takes at most 8191 bytes. When it is full the requested count is 0, read returns 0 and the
    // loop ends with the text cut. Without an output buffer the bytes go to scratch and are
    // dropped, which keeps the tool from blocking on a full pipe.
    for (ssize_t n; (n = read(out[0], output ? output + length : scratch,
                              output ? size - 1 - length : sizeof scratch)) > 0;)
        length += output ? (size_t)n : 0;
    if (output)
        output[length] = '\0';
    close(out[0]);
    int status = 0;
    // The order matters: pid has a value only if the spawn succeeded, and status only after
    // waitpid. A tool ended by a signal counts as failed, like one with a nonzero exit code.
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The empty name asks for the default queue manager. The forked children call this as well, so
// that they work on a connection of their own and not on the parent's handle.
static MQHCONN connected(void)
{
    MQHCONN hconn = 0;
    MQLONG cc, rc;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    return hconn;
}

// Tests rely on this to end their non-durable subscriptions and any handles they left open. MQDISC
// resets the local copy of the handle, so the caller's variable keeps its old value and must not
// be used again.
static void disconnect(MQHCONN hconn)
{
    MQLONG cc, rc;
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

// The initializer follows the field order: pointer, offset, buffer size, length, CCSID. The
// characters are not copied, so value has to outlive the descriptor. NULL gives length 0, which
// means no string; "football" gives 8.
static MQCHARV text(const char* value)
{
    MQCHARV v = {(void*)value, 0, 0, value ? (MQLONG)strlen(value) : 0, -3};
    return v;
}

// Version 4 is the MQOD version that has ObjectString and ResObjectString. With both a topic
// object and a string, the full topic is the object's string, a slash and the given string.
// Passing NULL and 0 for resolved asks for no resolved string.
static MQOD topicDescriptor(const char* objectName, const char* topic, char* resolved, size_t size)
{
    MQOD od;
    memset(&od, 0, sizeof od);
    memcpy(od.StrucId, "OD  ", 4);
    od.Version = 4;
    od.ObjectType = MQOT_TOPIC;
    // Copied without a terminator, as the rest of the field is already zero. The name must fit the
    // 48 bytes, because nothing here checks its length.
    if (objectName)
        memcpy(od.ObjectName, objectName, strlen(objectName));
    od.ObjectString = text(topic);
    od.ResObjectString.VSPtr = resolved;
    od.ResObjectString.VSBufSize = (MQLONG)size;
    return od;
}

/* As a binding fills it: the reference's initial values, a buffer for the resolved string. */
static MQSD subscriptionDescriptor(MQLONG options, const char* topic, const char* name)
{
    // One buffer serves all descriptors and is cleared each time a new one is built. A resolved
    // string has to be read before the next call of this function, or it is lost.
    static char resolved[256];
    MQSD sd;
    memset(&sd, 0, sizeof sd);
    memcpy(sd.StrucId, "SD  ", 4);
    sd.Version = 1;
    sd.Options = options | MQSO_FAIL_IF_QUIESCING;
    sd.SubExpiry = -1;
    sd.ObjectString = text(topic);
    sd.SubName = text(name);
    sd.SubUserData = sd.SelectionString = text(NULL);
    sd.PubPriority = -3;
    sd.SubLevel = 1;
    memset(resolved, 0, sizeof resolved);
    sd.ResObjectString.VSPtr = resolved;
    sd.ResObjectString.VSBufSize = sizeof resolved;
    return sd;
}

// Fits both puts and gets. The sequence number and original length belong to the version 2 part of
// the structure, so they need their initial values too. Callers take a fresh copy per message
// because the calls write results into it.
static MQMD mdDefault(void)
{
    MQMD md;
    memset(&md, 0, sizeof md);
    memcpy(md.StrucId, "MD  ", 4);
    md.Version = 2;
    md.MsgType = 8;
    md.Expiry = -1;
    md.Encoding = MQENC_NATIVE;
    memcpy(md.Format, "MQSTR   ", 8);
    md.Priority = -1;
    md.Persistence = 2;
    md.MsgSeqNumber = 1;
    md.OriginalLength = -1;
    return md;
}

// The caller chooses the syncpoint, retain and warning options. A new structure is made for each
// put since the queue manager returns results in it, such as the KnownDestCount that runFanOut
// checks.
static MQPMO pmoDefault(MQLONG options)
{
    MQPMO pmo;
    memset(&pmo, 0, sizeof pmo);
    memcpy(pmo.StrucId, "PMO ", 4);
    pmo.Version = 3;
    pmo.Options = options;
    pmo.Timeout = -1;
    pmo.PubLevel = 9;
    return pmo;
}

// No wait option is set, so a get from an empty queue returns MQRC_NO_MSG_AVAILABLE at once, and
// the tests use that to prove that nothing arrived. Outside syncpoint a message is gone as soon as
// it is read, whatever the connection later commits. The match options stay 0, so the next message
// is taken whatever its identifiers.
static MQGMO gmoDefault(void)
{
    MQGMO gmo;
    memset(&gmo, 0, sizeof gmo);
    memcpy(gmo.StrucId, "GMO ", 4);
    gmo.Version = 4;
    gmo.Options = MQGMO_NO_SYNCPOINT;
    gmo.GroupStatus = gmo.SegmentStatus = gmo.Segmentation = gmo.Reserved1 = ' ';
    return gmo;
}

// Returns the reason unchecked because many callers expect a refusal. hobj works both ways:
// MQHO_NONE going in lets a managed subscription return its new queue's handle, while a program's
// own queue is passed in as an open handle.
static MQLONG subscribe(MQHCONN hconn, MQSD* sd, MQHOBJ* hobj, MQHOBJ* hsub)
{
    MQLONG cc, rc;
    mqi.MQSUB(hconn, sd, hobj, hsub, &cc, &rc);
    return rc;
}

/* A managed subscription of the topic string; its handles into hobj and hsub. */
static void subscribeManaged(MQHCONN hconn, MQLONG options, const char* topic, const char* name,
                             MQHOBJ* hobj, MQHOBJ* hsub)
{
    // The descriptor is local, so the generated SubCorrelId is lost on return. Tests that compare
    // correlation identifiers build their own MQSD and call subscribe directly.
    MQSD sd = subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED | options, topic, name);
    *hobj = MQHO_NONE;
    CHECK(subscribe(hconn, &sd, hobj, hsub) == MQRC_NONE);
    CHECK(*hobj != MQHO_NONE && *hsub != MQHO_NONE);
}

// MQPUT1 opens, puts and closes in one call, so no topic handle is left behind. The reason goes
// back unchecked, which lets forked children add it to their exit status and lets tests expect a
// refusal. The terminating NUL is not sent.
static MQLONG publish(MQHCONN hconn, const char* topic, const char* data, MQLONG options)
{
    MQOD od = topicDescriptor(NULL, topic, NULL, 0);
    MQMD md = mdDefault();
    MQPMO pmo = pmoDefault(options);
    MQLONG cc, rc;
    mqi.MQPUT1(hconn, &od, &md, &pmo, (MQLONG)strlen(data), (void*)data, &cc, &rc);
    return rc;
}

/* The next message on the handle's queue: its data into data (NUL-terminated), its descriptor
 * into md. The reason of the get. */
static MQLONG next(MQHCONN hconn, MQHOBJ hobj, char* data, size_t size, MQMD* md)
{
    MQGMO gmo = gmoDefault();
    MQLONG length = 0, cc, rc;
    *md = mdDefault();
    // One byte less than the buffer is offered, which leaves room for the terminator.
    mqi.MQGET(hconn, hobj, md, &gmo, (MQLONG)size - 1, data, &length, &cc, &rc);
    // After a failed get the text is made empty. length cannot serve as the index then, since for
    // a message longer than the buffer it reports the full length of the message.
    data[rc == MQRC_NONE ? length : 0] = '\0';
    return rc;
}

// The close option decides what happens to the subscription: MQCO_NONE ends a non-durable one and
// keeps a durable one, MQCO_KEEP_SUB keeps it, MQCO_REMOVE_SUB deletes it. The queue handle that
// came with it is not closed here.
static void closeSubscription(MQHCONN hconn, MQHOBJ* hsub, MQLONG options)
{
    MQLONG cc, rc;
    mqi.MQCLOSE(hconn, hsub, options, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

// The pointer to a whole array makes the compiler insist on 49 bytes, 48 for the attribute and one
// for the terminator.
static void queueName(MQHCONN hconn, MQHOBJ hobj, char (*name)[49])
{
    MQLONG selector = MQCA_Q_NAME, cc, rc;
    mqi.MQINQ(hconn, hobj, 1, &selector, 0, NULL, 48, *name, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    (*name)[48] = '\0';
    // MQINQ pads the name with blanks. "ORDERS" comes back with 42 of them, and stripping from the
    // end leaves a string that can be compared and searched for.
    for (int i = 47; i >= 0 && (*name)[i] == ' '; --i)
        (*name)[i] = '\0';
}

// This is a substring search in the whole listing, so a name contained in another queue's name
// would be found as well. Use names that are unique in that sense.
static int queueExists(const char* name)
{
    char list[8192];
    CHECK(qm("list", NULL, NULL, list, sizeof list));
    return strstr(list, name) != NULL;
}

/* Publications to subscriptions of each topic string: which of them get a copy. */
static const struct {
    const char* name;
    const char* topic; /* published to */
    // Under the default scheme + and # are wildcards only as a whole level. "price/fr+" and "pri#"
    // are thus literal strings and miss price/fruit/apple, while "+/+/+" and "#/apple" match it.
    // "price/#" also matches "price" itself, but "price/+" needs a second level. Under the
    // character scheme * stands for a run of characters and ? for one, and "price/#" becomes
    // literal.
    const char* subscriptions[4];
    // Added to MQSO_CREATE and MQSO_MANAGED in runFanOut. Entries left out are 0, which selects
    // the topic-level wildcards.
    MQLONG options[4];   /* of each subscription */
    // Its length also sets how many of the subscriptions are made, so it needs one digit for each
    // topic string given.
    const char* receive; /* 1 for each subscription that gets a copy, else 0 */
} kFanOut[] = {
    {"NoSubscriber", "price/fruit/apple", {"price/veg/#", "price/fruit"}, {0, 0}, "00"},
    {"One", "price/fruit/apple", {"price/fruit/apple", "price/fruit/pear"}, {0, 0}, "10"},
    {"ThreeOfFour",
     "price/fruit/apple",
     {"price/#", "price/+/apple", "#", "price/+"},
     {0, 0, 0, 0},
     "1110"},
    {"LevelsAreWhole", "price/fruit/apple", {"price/fr+", "pri#", "+/+/+", "#/apple"}, {0}, "0011"},
    {"HashIsNoLevel", "price", {"price/#", "price/+", "+", "#/price"}, {0}, "1011"},
    {"CharacterScheme",
     "price/fruit/apple",
     {"price/*", "price/?ruit/apple", "*pear", "price/#"},
     {MQSO_WILDCARD_CHAR, MQSO_WILDCARD_CHAR, MQSO_WILDCARD_CHAR, MQSO_WILDCARD_CHAR},
     "1100"},
    {"CaseMatters", "Price/Fruit", {"price/fruit", "Price/Fruit"}, {0}, "01"},
};

// Each case runs on a connection of its own, so no subscription of one case can receive the
// publication of the next.
static void runFanOut(void)
{
    for (size_t c = 0; c < sizeof kFanOut / sizeof *kFanOut; ++c) {
        MQHCONN hconn = connected();
        // The zeros matter: they equal MQHO_NONE, which goes in with a managed subscription.
        MQHOBJ hobj[4] = {0}, hsub[4] = {0};
        MQSD sd[4];
        size_t count = strlen(kFanOut[c].receive), expected = 0;
        for (size_t i = 0; i < count; ++i) {
            // The descriptors are kept in an array because MQSUB returns the generated SubCorrelId
            // in them, to be compared with the copies received below.
            sd[i] = subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED | kFanOut[c].options[i],
                                           kFanOut[c].subscriptions[i], NULL);
            CHECK(subscribe(hconn, &sd[i], &hobj[i], &hsub[i]) == MQRC_NONE);
            expected += kFanOut[c].receive[i] == '1';
        }
        MQOD od = topicDescriptor(NULL, kFanOut[c].topic, NULL, 0);
        MQHOBJ topic = 0;
        MQLONG cc, rc;
        // Opened and published to after the subscriptions exist, since a publication that is not
        // retained goes to the subscribers of that moment.
        mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &topic, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        MQMD md = mdDefault();
        // Without the warning option a publication that nobody receives would complete with
        // MQCC_OK, and the NoSubscriber case could not be told from the others by its result.
        MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT | MQPMO_WARN_IF_NO_SUBS_MATCHED);
        mqi.MQPUT(hconn, topic, &md, &pmo, 5, "quote", &cc, &rc);
        if (expected == 0)
            CHECK_RESULT(cc, rc, MQCC_WARNING, MQRC_NO_SUBS_MATCHED);
        else
            CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        // The count covers subscriptions, not topic strings tried: ThreeOfFour has to give 3.
        CHECK(pmo.KnownDestCount == (MQLONG)expected);
        for (size_t i = 0; i < count; ++i) {
            char data[64];
            MQMD got;
            MQLONG reason = next(hconn, hobj[i], data, sizeof data, &got);
            if (kFanOut[c].receive[i] == '1') {
                if (reason != MQRC_NONE || strcmp(data, "quote") != 0)
                    fprintf(stderr, "%s: subscription %s got no copy\n", kFanOut[c].name,
                            kFanOut[c].subscriptions[i]);
                CHECK(reason == MQRC_NONE && strcmp(data, "quote") == 0);
                /* Each copy carries its subscription's CorrelId and the publisher's context. */
                CHECK(memcmp(got.CorrelId, sd[i].SubCorrelId, 24) == 0);
                CHECK(got.PutApplType != 0 && got.PutDate[0] != ' ');
            } else {
                if (reason != MQRC_NO_MSG_AVAILABLE)
                    fprintf(stderr, "%s: subscription %s got a copy\n", kFanOut[c].name,
                            kFanOut[c].subscriptions[i]);
                CHECK(reason == MQRC_NO_MSG_AVAILABLE);
            }
            closeSubscription(hconn, &hsub[i], MQCO_NONE);
        }
        disconnect(hconn);
    }
}

/* Two subscribers' CorrelIds differ unless set; a set one is used as given; the resolved topic
 * string of a topic object and an object string. */
static void runTopicObjectAndCorrelIds(void)
{
    // Made by the tool, outside the program, so that both MQSUB and MQOPEN below can refer to it
    // by name.
    CHECK(qm("define-topic", "SPORTS", "news/sports", NULL, 0));
    MQHCONN hconn = connected();
    MQHOBJ queue1, queue2, sub1, sub2, sub3, queue3;
    MQSD sd1 = subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED, "football", NULL);
    memcpy(sd1.ObjectName, "SPORTS", 6);
    queue1 = MQHO_NONE;
    CHECK(subscribe(hconn, &sd1, &queue1, &sub1) == MQRC_NONE);
    // news (4), sports (6), football (8) and two slashes make 20. This has to be checked before
    // sd2 is built, because that clears the buffer the two descriptors share.
    CHECK(sd1.ResObjectString.VSLength == 20 &&
          memcmp(sd1.ResObjectString.VSPtr, "news/sports/football", 20) == 0);
    MQSD sd2 = subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED, "news/#", NULL);
    queue2 = MQHO_NONE;
    CHECK(subscribe(hconn, &sd2, &queue2, &sub2) == MQRC_NONE);
    CHECK(memcmp(sd1.SubCorrelId, sd2.SubCorrelId, 24) != 0);
    MQSD sd3 =
        subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED | MQSO_SET_CORREL_ID, "news/#", NULL);
    // The text is exactly 24 characters and fills the field without a terminator, which is why
    // memcmp is used on it below.
    memcpy(sd3.SubCorrelId, "chosen by the subscriber", 24);
    queue3 = MQHO_NONE;
    CHECK(subscribe(hconn, &sd3, &queue3, &sub3) == MQRC_NONE);

    char resolved[64] = {0};
    // The publisher's side has to resolve to the same full string as the subscriber's. The
    // separate zeroed buffer leaves a terminator behind the 20 characters, so strcmp works.
    MQOD od = topicDescriptor("SPORTS", "football", resolved, sizeof resolved);
    MQHOBJ topic = 0;
    MQLONG cc, rc;
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &topic, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(od.ResObjectString.VSLength == 20 && strcmp(resolved, "news/sports/football") == 0);
    MQMD md = mdDefault();
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
    mqi.MQPUT(hconn, topic, &md, &pmo, 4, "goal", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    char data[64];
    MQMD got;
    // One put must yield three separate copies: one for the exact string and two for "news/#",
    // each with the CorrelId of its own subscription.
    CHECK(next(hconn, queue1, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "goal"));
    CHECK(memcmp(got.CorrelId, sd1.SubCorrelId, 24) == 0);
    CHECK(next(hconn, queue2, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "goal"));
    CHECK(memcmp(got.CorrelId, sd2.SubCorrelId, 24) == 0);
    CHECK(next(hconn, queue3, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "goal"));
    CHECK(memcmp(got.CorrelId, "chosen by the subscriber", 24) == 0);
    mqi.MQCLOSE(hconn, &topic, MQCO_NONE, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    disconnect(hconn); /* ends the three non-durable subscriptions */
    char subs[4096];
    CHECK(qm("list-subs", NULL, NULL, subs, sizeof subs) && strstr(subs, "news/") == NULL);
    CHECK(qm("delete-topic", "SPORTS", NULL, NULL, 0));
}

/* A subscription to a queue of the program's; a publication in a unit of work reaches it at the
 * commit, and never after a backout. */
static void runSyncpoint(void)
{
    MQHCONN hconn = connected();
    MQOD qod;
    memset(&qod, 0, sizeof qod);
    memcpy(qod.StrucId, "OD  ", 4);
    qod.Version = 1;
    qod.ObjectType = 1;
    memcpy(qod.ObjectName, "ORDERS", 6);
    MQHOBJ queue = 0, sub = 0;
    MQLONG cc, rc;
    // The descriptor is written out by hand because topicDescriptor describes topics. The input
    // option lets next() read the publications through the same handle.
    mqi.MQOPEN(hconn, &qod, MQOO_INPUT_AS_Q_DEF | MQOO_OUTPUT, &queue, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQSD sd = subscriptionDescriptor(MQSO_CREATE, "orders/new", NULL);
    // A copy is passed, so the check after the call can show that MQSUB leaves a handle supplied
    // by the program unchanged.
    MQHOBJ given = queue;
    CHECK(subscribe(hconn, &sd, &given, &sub) == MQRC_NONE);
    CHECK(given == queue);

    /* Another program publishes in its unit of work: what it commits arrives, what it backs out
     * does not. */
    fflush(stdout);
    // Both streams are flushed before the fork so that the child does not start with a copy of
    // unwritten text.
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        // A child that hangs is ended by SIGALRM after 30 seconds. The parent's waitpid then
        // returns and its check of the exit status fails, instead of the test waiting forever.
        alarm(30);
        MQHCONN own = connected();
        // The child's memory is separate from the parent's, so failures are counted here and
        // reported through the exit status, where 0 means that all steps went as expected.
        int wrong = publish(own, "orders/new", "kept", MQPMO_SYNCPOINT) != MQRC_NONE;
        wrong += publish(own, "orders/new", "also kept", MQPMO_SYNCPOINT) != MQRC_NONE;
        mqi.MQCMIT(own, &cc, &rc);
        wrong += rc != MQRC_NONE;
        wrong += publish(own, "orders/new", "backed out", MQPMO_SYNCPOINT) != MQRC_NONE;
        mqi.MQBACK(own, &cc, &rc);
        wrong += rc != MQRC_NONE;
        mqi.MQDISC(&own, &cc, &rc);
        _exit(wrong);
    }
    int status = -1;
    // Waiting for the child to end comes first because the gets do not wait: read too early, an
    // empty queue would prove nothing.
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char data[64];
    MQMD got;
    // The two committed messages must come in the order they were published. The empty queue after
    // them shows that the third was backed out.
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "kept"));
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "also kept"));
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);

    /* In this connection's own unit of work: nothing there before MQCMIT. */
    CHECK(publish(hconn, "orders/new", "mine", MQPMO_SYNCPOINT) == MQRC_NONE);
    // Even the connection that published cannot get its message before the commit.
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);
    mqi.MQCMIT(hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "mine"));
    // The queue belongs to the program, so removing the subscription must leave it in place. The
    // publication that follows succeeds without a receiver, as no warning option is set.
    closeSubscription(hconn, &sub, MQCO_REMOVE_SUB);
    CHECK(publish(hconn, "orders/new", "to nobody", MQPMO_NO_SYNCPOINT) == MQRC_NONE);
    CHECK(next(hconn, queue, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);
    CHECK(queueExists("ORDERS")); /* the caller's queue stays */
    disconnect(hconn);
}

/* A durable subscription made by one process and closed with MQCO_KEEP_SUB takes publications of
 * another while no process has it open, is listed, and is resumed by a third; its managed queue
 * goes with MQCO_REMOVE_SUB. A killed process's non-durable subscription ends with it. */
static void runProcesses(void)
{
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        alarm(30);
        MQHCONN own = connected();
        MQHOBJ hobj, hsub;
        subscribeManaged(own, MQSO_DURABLE, "alerts/#", "ALERTS.DURABLE", &hobj, &hsub);
        closeSubscription(own, &hsub, MQCO_KEEP_SUB);
        /* A non-durable subscription of a process that is killed. */
        subscribeManaged(own, 0, "alerts/#", "ALERTS.KILLED", &hobj, &hsub);
        // SIGKILL cannot be caught, so no cleanup runs in the child and MQDISC is never called.
        // The parent insists on this very signal, which tells the intended end from one by the
        // alarm.
        raise(SIGKILL);
        _exit(99);
    }
    int status = -1;
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    child = fork();
    if (child == 0) {
        alarm(30);
        MQHCONN own = connected();
        int wrong = publish(own, "alerts/disk", "full", MQPMO_NO_SYNCPOINT) != MQRC_NONE;
        // Both results go into the same variable because neither is looked at.
        mqi.MQDISC(&own, &status, &status);
        _exit(wrong + failures);
    }
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    char subs[4096];
    CHECK(qm("list-subs", NULL, NULL, subs, sizeof subs));
    // Comparing with subs requires the entry to be the first text in the listing, so subscriptions
    // left by earlier tests may make this fail.
    CHECK(strstr(subs, "ALERTS.DURABLE topic-string alerts/# queue SYSTEM.MANAGED.DURABLE.") ==
          subs);
    CHECK(strstr(subs, "durable yes managed yes wildcards topic\n") != NULL);
    CHECK(strstr(subs, "ALERTS.KILLED") == NULL);

    MQHCONN hconn = connected();
    MQSD sd =
        subscriptionDescriptor(MQSO_RESUME | MQSO_MANAGED | MQSO_DURABLE, NULL, "ALERTS.DURABLE");
    MQHOBJ hobj = MQHO_NONE, hsub = 0;
    // Resumed by name alone, without a topic string. MQSUB returns the topic in ResObjectString, 8
    // characters for "alerts/#".
    CHECK(subscribe(hconn, &sd, &hobj, &hsub) == MQRC_NONE);
    CHECK(sd.ResObjectString.VSLength == 8 && memcmp(sd.ResObjectString.VSPtr, "alerts/#", 8) == 0);
    char data[64];
    MQMD got;
    // "full" was published while no process had the subscription open, so it must have waited on
    // the managed queue.
    CHECK(next(hconn, hobj, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "full"));
    CHECK(memcmp(got.CorrelId, sd.SubCorrelId, 24) == 0);
    CHECK(next(hconn, hobj, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);
    /* Held open here: a second handle is refused. */
    MQSD again = subscriptionDescriptor(MQSO_RESUME | MQSO_MANAGED, NULL, "ALERTS.DURABLE");
    MQHOBJ other = MQHO_NONE, otherSub = 0;
    CHECK(subscribe(hconn, &again, &other, &otherSub) == MQRC_SUBSCRIPTION_IN_USE);

    CHECK(!qm("delete-sub", "ALERTS.DURABLE", NULL, NULL, 0)); /* in use */

    char managed[49];
    // The name has to be read while the handle is open, since the queue is expected to vanish with
    // the subscription.
    queueName(hconn, hobj, &managed);
    CHECK(strncmp(managed, "SYSTEM.MANAGED.DURABLE.", 23) == 0 && queueExists(managed));
    closeSubscription(hconn, &hsub, MQCO_REMOVE_SUB);
    CHECK(!queueExists(managed));
    CHECK(qm("list-subs", NULL, NULL, subs, sizeof subs) && subs[0] == '\0');

    /* An operator deletes a durable subscription that no program has open, with its queue. */
    subscribeManaged(hconn, MQSO_DURABLE, "alerts/#", "ALERTS.LEFT", &hobj, &hsub);
    queueName(hconn, hobj, &managed);
    closeSubscription(hconn, &hsub, MQCO_NONE); /* keeps a durable one */
    CHECK(qm("delete-sub", "ALERTS.LEFT", NULL, NULL, 0));
    CHECK(!queueExists(managed));
    disconnect(hconn);
}

/* MQPMO_RETAIN keeps the last publication of a topic: a new subscription gets it unless it asks
 * for new publications only, and MQSUBRQ sends it again. */
static void runRetained(void)
{
    MQHCONN hconn = connected();
    CHECK(publish(hconn, "weather/today", "rain", MQPMO_RETAIN) == MQRC_NONE);
    // Replaces "rain" as the retained publication, so later subscribers to the topic must see
    // "sun" alone.
    CHECK(publish(hconn, "weather/today", "sun", MQPMO_RETAIN) == MQRC_NONE);
    CHECK(publish(hconn, "weather/tomorrow", "fog", MQPMO_NO_SYNCPOINT) == MQRC_NONE);
    /* Retained publications outlive the unit of work only by its commit: refused in one. */
    CHECK(publish(hconn, "weather/today", "snow", MQPMO_RETAIN | MQPMO_SYNCPOINT) ==
          MQRC_OPTIONS_ERROR);

    MQHOBJ hobj, hsub, fresh, freshSub;
    subscribeManaged(hconn, 0, "weather/+", NULL, &hobj, &hsub);
    subscribeManaged(hconn, MQSO_NEW_PUBLICATIONS_ONLY, "weather/today", NULL, &fresh, &freshSub);
    char data[64];
    MQMD got;
    // Of the publications above just "sun" may arrive: "rain" was replaced, "fog" was not retained
    // and came before this subscription, and "snow" was refused.
    CHECK(next(hconn, hobj, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "sun"));
    CHECK(next(hconn, hobj, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);
    CHECK(next(hconn, fresh, data, sizeof data, &got) == MQRC_NO_MSG_AVAILABLE);

    // NumPubs starts at -1 so that the 1 checked below must come from the call.
    MQSRO sro = {{'S', 'R', 'O', ' '}, 1, 0, -1};
    MQLONG cc, rc;
    mqi.MQSUBRQ(hconn, freshSub, MQSR_ACTION_PUBLICATION, &sro, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(sro.NumPubs == 1);
    CHECK(next(hconn, fresh, data, sizeof data, &got) == MQRC_NONE && !strcmp(data, "sun"));

    MQHOBJ none, noneSub;
    subscribeManaged(hconn, 0, "weather/tomorrow", NULL, &none, &noneSub);
    // The topic had a publication, "fog", but not a retained one, so the request fails. This call
    // also passes no MQSRO.
    mqi.MQSUBRQ(hconn, noneSub, MQSR_ACTION_PUBLICATION, NULL, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_NO_RETAINED_MSG);
    disconnect(hconn);
}

/* Calls refused, each with its reason. */
static void runRefusals(void)
{
    MQHCONN hconn = connected();
    MQHOBJ hobj, hsub, dup = MQHO_NONE, dupSub = 0;
    // Stays open during the first table: the cases that expect MQRC_SUBSCRIPTION_IN_USE depend on
    // it.
    subscribeManaged(hconn, MQSO_DURABLE, "a/b", "NAMED", &hobj, &hsub);
    // Create together with resume looks for the name first. "NO.SUCH" is not found, so it turns
    // into a create and fails for want of a topic, whereas "NAMED" is found and fails because it
    // is in use.
    struct {
        const char* name;
        MQLONG options;
        const char* topic;
        const char* subName;
        MQLONG reason;
    } cases[] = {
        {"ResumeOfNone", MQSO_RESUME | MQSO_MANAGED, NULL, "NO.SUCH", MQRC_NO_SUBSCRIPTION},
        {"CreateOfANameTaken", MQSO_CREATE | MQSO_MANAGED, "a/b", "NAMED", MQRC_SUB_ALREADY_EXISTS},
        {"DurableWithoutName", MQSO_CREATE | MQSO_MANAGED | MQSO_DURABLE, "a/b", NULL,
         MQRC_SUB_NAME_ERROR},
        {"NoCreateResumeOrAlter", MQSO_MANAGED, "a/b", NULL, MQRC_OPTIONS_ERROR},
        {"NoQueue", MQSO_CREATE, "a/b", NULL, MQRC_HOBJ_ERROR},
        {"NoTopic", MQSO_CREATE | MQSO_MANAGED, NULL, NULL, MQRC_UNKNOWN_OBJECT_NAME},
        {"ResumeOrCreateOfNoneWithoutTopic", MQSO_CREATE | MQSO_RESUME | MQSO_MANAGED, NULL,
         "NO.SUCH", MQRC_UNKNOWN_OBJECT_NAME},
        {"ResumeOrCreateOfOneThere", MQSO_CREATE | MQSO_RESUME | MQSO_MANAGED | MQSO_DURABLE, NULL,
         "NAMED", MQRC_SUBSCRIPTION_IN_USE},
        {"InUse", MQSO_RESUME | MQSO_MANAGED, NULL, "NAMED", MQRC_SUBSCRIPTION_IN_USE},
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        MQSD sd = subscriptionDescriptor(cases[i].options, cases[i].topic, cases[i].subName);
        // Reset for each case: the NoQueue case, which is not managed, expects its refusal because
        // no queue handle is passed.
        dup = MQHO_NONE;
        MQLONG reason = subscribe(hconn, &sd, &dup, &dupSub);
        if (reason != cases[i].reason)
            fprintf(stderr, "%s: reason %d, expected %d\n", cases[i].name, (int)reason,
                    (int)cases[i].reason);
        CHECK(reason == cases[i].reason);
    }
    // Closed but kept, so that the alterations below find the subscription and are not refused as
    // in use.
    closeSubscription(hconn, &hsub, MQCO_KEEP_SUB);
    // The order matters. AlterAllowed succeeds and leaves the subscription open in dupSub, so it
    // has to be the last entry. The second entry leaves out MQSO_DURABLE, which counts as an
    // attempt to change the durability.
    struct {
        const char* name;
        MQLONG options;
        const char* topic;
        MQLONG reason;
    } alters[] = {
        {"AlterTheTopic", MQSO_ALTER | MQSO_MANAGED | MQSO_DURABLE, "a/c",
         MQRC_TOPIC_NOT_ALTERABLE},
        {"AlterTheDurability", MQSO_ALTER | MQSO_MANAGED, NULL, MQRC_DURABILITY_NOT_ALTERABLE},
        {"AlterAllowed", MQSO_ALTER | MQSO_MANAGED | MQSO_DURABLE, "a/b", MQRC_NONE},
    };
    for (size_t i = 0; i < sizeof alters / sizeof *alters; ++i) {
        MQSD sd = subscriptionDescriptor(alters[i].options, alters[i].topic, "NAMED");
        dup = MQHO_NONE;
        MQLONG reason = subscribe(hconn, &sd, &dup, &dupSub);
        if (reason != alters[i].reason)
            fprintf(stderr, "%s: reason %d, expected %d\n", alters[i].name, (int)reason,
                    (int)alters[i].reason);
        CHECK(reason == alters[i].reason);
    }
    // Closes the handle from AlterAllowed and deletes the durable subscription, which would
    // otherwise outlive the connection.
    closeSubscription(hconn, &dupSub, MQCO_REMOVE_SUB);

    MQLONG cc, rc;
    MQOD od = topicDescriptor(NULL, "a/#", NULL, 0);
    MQHOBJ topic = 0;
    // Wildcards are for subscribing; a topic string that contains one cannot be opened for
    // publishing.
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &topic, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_TOPIC_STRING_ERROR);
    od = topicDescriptor(NULL, "a/b", NULL, 0);
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_AS_Q_DEF, &topic, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_OPTION_NOT_VALID_FOR_TYPE);
    od = topicDescriptor("NO.SUCH.TOPIC", "x", NULL, 0);
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &topic, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_UNKNOWN_OBJECT_NAME);
    MQSD bad = subscriptionDescriptor(MQSO_CREATE | MQSO_MANAGED, "a/b", NULL);
    bad.Version = 2;
    CHECK(subscribe(hconn, &bad, &dup, &dupSub) == MQRC_SD_ERROR);
    disconnect(hconn);
}

// Returns 2 for wrong usage and 1 if the library or the store cannot be set up. After that,
// failures are counted and finish() supplies the result.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s TWINFEED_QM\n", argv[0]);
        return 2;
    }
    twinfeedQm = argv[1];
    if (!loadMqi())
        return 1;
    char folder[] = "/tmp/twinfeed-pubsub-XXXXXX";
    if (!useTemporaryStore(folder))
        return 1;
    // runSyncpoint needs this queue. If it cannot be defined no test runs, but finish() is still
    // reached.
    if (!qm("define", "ORDERS", NULL, NULL, 0)) {
        fprintf(stderr, "the queue could not be defined with %s\n", twinfeedQm);
        ++failures;
    } else {
        // The tests share one store. runProcesses expects its subscription first in the listing
        // and later an empty listing, so the tests before it must leave no subscription behind.
        runFanOut();
        runTopicObjectAndCorrelIds();
        runSyncpoint();
        runProcesses();
        runRetained();
        runRefusals();
    }
    return finish(folder);
}
