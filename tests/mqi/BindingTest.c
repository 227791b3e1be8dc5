// SPDX-License-Identifier: Apache-2.0
/* An MQI program as a language binding is one: it carries its own structure definitions (written
 * from the published layouts, not from the queue manager's C++ ones), loads the MQI library as
 * libmqm_r.so from LD_LIBRARY_PATH, resolves every entry point a binding looks up, and works with
 * MQCONNX and the newest structure versions, a unit of work and passed context. Where its layouts
 * and the queue manager's differ, the fields it reads back are wrong and the checks fail.
 *
 * usage: mqi_binding_test TWINFEED_QM  (the path of twinfeed-qm, to define the queues) */

#define _GNU_SOURCE
#include "Binding.h"

#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// Drives a queue manager through its C entry points and compares the completion and reason codes,
// output fields and queue depths with fixed expectations. Builder functions give valid structures,
// which the scenarios alter before a call. The scenarios share one temporary store and run in a
// set order: the first leaves "second" on Q1, which the version-1 and refusal runs browse, and the
// unit-of-work run leaves Q3 empty for the context run. A failed check adds to the shared counter
// and the run goes on, so an early failure can cause later ones.
typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG ClientConnOffset;
    MQPTR ClientConnPtr;
} MQCNO;

// The options of MQBEGIN. Version 1 is these three fields, so a caller that sets another version
// claims a structure that this one is not.
typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
} MQBO;

// Version 1 ends before the client connection fields: 4 + 4 + 4 = 12 bytes. A caller that uses
// ClientConnPtr therefore has to raise Version to 2.
_Static_assert(offsetof(MQCNO, ClientConnOffset) == 12, "MQCNO v1 is 12 bytes");
_Static_assert(sizeof(MQBO) == 12, "MQBO v1");

// The numbers are written out so that a wrong value in the queue manager's own definitions shows
// up as a failed check. Values repeat between prefixes, since each prefix belongs to a different
// field: 2 is MQOO_INPUT_SHARED in open options but MQGMO_SYNCPOINT in get options. Options of one
// prefix combine by OR, as in 2 | 8 | 16 | 32 = 58 for the handle that the first scenario opens.
enum {
    MQOO_INPUT_SHARED = 2,
    MQOO_BROWSE = 8,
    MQOO_OUTPUT = 16,
    MQOO_INQUIRE = 32,
    MQOO_SAVE_ALL_CONTEXT = 128,
    MQOO_PASS_IDENTITY_CONTEXT = 256,
    MQOO_PASS_ALL_CONTEXT = 512,
    MQOO_SET_ALL_CONTEXT = 2048,
    MQOT_Q = 1,
    MQOT_Q_MGR = 5,
    MQGMO_SYNCPOINT = 2,
    MQGMO_NO_SYNCPOINT = 4,
    MQGMO_BROWSE_FIRST = 16,
    MQGMO_BROWSE_NEXT = 32,
    MQGMO_CONVERT = 0x4000,
    MQMO_NONE = 0,
    MQMO_MATCH_MSG_ID = 1,
    MQMO_MATCH_CORREL_ID = 2,
    MQMO_MATCH_GROUP_ID = 4,
    MQMO_MATCH_MSG_TOKEN = 32,
    MQPMO_SYNCPOINT = 2,
    MQPMO_NO_SYNCPOINT = 4,
    MQPMO_DEFAULT_CONTEXT = 32,
    MQPMO_PASS_IDENTITY_CONTEXT = 256,
    MQPMO_PASS_ALL_CONTEXT = 512,
    MQPMO_SET_ALL_CONTEXT = 2048,
    MQPMO_NO_CONTEXT = 16384,
    MQCNO_CLIENT_BINDING = 0x800,
    MQENC_NATIVE = 546,
    MQIA_CURRENT_Q_DEPTH = 3,
    MQIA_MAX_Q_DEPTH = 15,
    MQIA_INHIBIT_PUT = 10,
    MQIA_SYNCPOINT = 30,
    MQIA_MAX_UNCOMMITTED_MSGS = 33,
    MQSP_AVAILABLE = 1,
    MQCA_Q_MGR_NAME = 2015,
    MQCA_Q_NAME = 2016,
    MQOP_START = 1,
    MQOP_STOP = 4,
    MQOP_REGISTER = 0x100,
    MQOP_DEREGISTER = 0x200,
    MQOP_SUSPEND = 0x10000,
    MQOP_RESUME = 0x20000,
};

// A reason is checked together with its completion code. Four of these are expected with
// MQCC_WARNING here: already connected, no external participants, not converted and too few
// integers. After such a warning the call has still done its work, so the state it leaves is
// checked too where it matters.
enum {
    MQRC_ALREADY_CONNECTED = 2002,
    MQRC_ENVIRONMENT_ERROR = 2012,
    MQRC_HCONN_ERROR = 2018,
    MQRC_HOBJ_ERROR = 2019,
    MQRC_MD_ERROR = 2026,
    MQRC_NO_MSG_AVAILABLE = 2033,
    MQRC_OPTIONS_ERROR = 2046,
    MQRC_NOT_OPEN_FOR_INQUIRE = 2038,
    MQRC_OBJECT_TYPE_ERROR = 2043,
    MQRC_OD_ERROR = 2044,
    MQRC_INT_ATTR_COUNT_TOO_SMALL = 2022,
    MQRC_NOT_OPEN_FOR_SET = 2040,
    MQRC_SELECTOR_ERROR = 2067,
    MQRC_NOT_OPEN_FOR_PASS_ALL = 2093,
    MQRC_CONTEXT_HANDLE_ERROR = 2097,
    MQRC_NO_EXTERNAL_PARTICIPANTS = 2121,
    MQRC_BO_ERROR = 2134,
    MQRC_NOT_CONVERTED = 2119,
    MQRC_CNO_ERROR = 2139,
    MQRC_PMO_ERROR = 2173,
    MQRC_GMO_ERROR = 2186,
    MQRC_MATCH_OPTIONS_ERROR = 2247,
    MQRC_MSG_FLAGS_ERROR = 2249,
    MQRC_WRONG_GMO_VERSION = 2256,
    MQRC_WRONG_MD_VERSION = 2257,
    MQRC_FUNCTION_NOT_SUPPORTED = 2298,
    MQRC_SD_ERROR = 2424,
    MQRC_CBD_ERROR = 2444,
    MQRC_CTLO_ERROR = 2445,
    MQRC_HMSG_ERROR = 2460,
    MQRC_CMHO_ERROR = 2461,
};

/* The initial values, with the newest Version. */
static MQCNO cnoDefault(void)
{
    MQCNO cno = {{'C', 'N', 'O', ' '}, 1, 0, 0, NULL};
    return cno;
}

// Builds a descriptor for a queue; a caller that wants the queue manager object changes ObjectType
// afterwards. The name must be no longer than the 48 bytes of ObjectName, since its whole length
// is copied without a check. An empty name leaves the field all NUL.
static MQOD odDefault(const char* name)
{
    MQOD od;
    memset(&od, 0, sizeof od);
    // Exactly four bytes are copied, so the literal's terminator does not spill into Version.
    memcpy(od.StrucId, "OD  ", 4);
    od.Version = 4;
    od.ObjectType = MQOT_Q;
    memcpy(od.ObjectName, name, strlen(name)); /* NUL-padded, as a C caller fills it */
    memcpy(od.DynamicQName, "AMQ.*", 5);
    od.ObjectString.VSCCSID = od.SelectionString.VSCCSID = od.ResObjectString.VSCCSID = -3;
    return od;
}

// Both ids and the group id start as zeros, and CodedCharSetId as 0, which stands for the queue
// manager's own character set. Calls write into the descriptor, so callers take a new one when ids
// from an earlier call must not carry over.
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

// The caller chooses what to get and by which ids to select; the rest are initial values.
// ReturnedLength starts at -1, so a get that does not fill it in cannot match a real data length.
static MQGMO gmoDefault(MQLONG options, MQLONG matchOptions)
{
    MQGMO gmo;
    memset(&gmo, 0, sizeof gmo);
    memcpy(gmo.StrucId, "GMO ", 4);
    gmo.Version = 4;
    gmo.Options = options;
    memset(gmo.ResolvedQName, ' ', sizeof gmo.ResolvedQName);
    gmo.MatchOptions = matchOptions;
    gmo.GroupStatus = gmo.SegmentStatus = gmo.Segmentation = gmo.Reserved1 = ' ';
    gmo.ReturnedLength = -1;
    return gmo;
}

// Context stays 0, so a caller that passes context must also store the handle it comes from.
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

/* A blank-padded field holds exactly this text. */
static int padded(const char* field, size_t length, const char* text)
{
    size_t n = strlen(text);
    // The length is tested first, so that memcmp does not read past the field. For "Q1" in 48
    // bytes, bytes 0 and 1 are compared here and bytes 2 to 47 must be blanks below; a field
    // padded with NUL fails.
    if (n > length || memcmp(field, text, n) != 0)
        return 0;
    for (size_t i = n; i < length; ++i)
        if (field[i] != ' ')
            return 0;
    return 1;
}

// The child finds the store through the environment, so useTemporaryStore has to run before this.
// The casts drop const only to fit the argv type; maxDepth stays text because it is a command line
// argument.
static int defineQueue(const char* twinfeedQm, const char* name, const char* maxDepth)
{
    char* argv[] = {(char*)twinfeedQm, "define", (char*)name, "--max-depth", (char*)maxDepth, NULL};
    return runProgram(argv);
}

// Puts outside a unit of work, so the message is there for the next get at once. It serves Q1
// only, because that name is compared with the resolved one. The caller's descriptor is replaced
// by defaults first and afterwards holds the MsgId that MQPUT assigned, which the scenario uses to
// select and compare messages.
static void putText(MQHCONN hconn, MQHOBJ hobj, const char* text, MQMD* md)
{
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
    MQLONG cc, rc;
    *md = mdDefault();
    mqi.MQPUT(hconn, hobj, md, &pmo, (MQLONG)strlen(text), (void*)text, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(padded(pmo.ResolvedQName, 48, "Q1") && padded(pmo.ResolvedQMgrName, 48, "TWINFEED"));
    // One local queue is one known destination, with none unknown and none invalid.
    CHECK(pmo.KnownDestCount == 1 && pmo.UnknownDestCount == 0 && pmo.InvalidDestCount == 0);
}

/* The message that a get with these options returns: its text, and the output fields of the
 * version-2 MQMD and version-4 MQGMO. */
static void checkGet(MQHCONN hconn, MQHOBJ hobj, MQMD* md, MQGMO* gmo, const char* text)
{
    char buffer[64];
    // Starting at -1 makes a length that the call never wrote differ from any text's length.
    MQLONG dataLength = -1, cc, rc;
    mqi.MQGET(hconn, hobj, md, gmo, sizeof buffer, buffer, &dataLength, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // The length comes first: memcmp runs only when as many bytes arrived as it compares. There is
    // no terminator in the buffer, as the put sent only the characters.
    CHECK(dataLength == (MQLONG)strlen(text) && memcmp(buffer, text, strlen(text)) == 0);
    CHECK(gmo->ReturnedLength == dataLength);
    CHECK(gmo->GroupStatus == ' ' && gmo->SegmentStatus == ' ');
    CHECK(padded(gmo->ResolvedQName, 48, "Q1"));
    CHECK(md->Version == 2 && memcmp(md->StrucId, "MD  ", 4) == 0);
    CHECK(md->MsgSeqNumber == 1 && md->Offset == 0 && md->MsgFlags == 0 &&
          md->OriginalLength == -1);
    // A static array without an initialiser is all zeros, the group id of a message that is in no
    // group.
    static const unsigned char kNone[24];
    CHECK(memcmp(md->GroupId, kNone, 24) == 0);
    // The put left CodedCharSetId at 0, so 819 is the queue manager's own value, filled in for the
    // message.
    CHECK(md->CodedCharSetId == 819 && padded(md->Format, 8, "MQSTR"));
}

// Asks for one integer attribute; the handle must be open for MQOO_INQUIRE. If the call fails
// without writing, -99 is returned, which no caller expects, so the caller's own check fails as
// well as this one.
static MQLONG inquireInteger(MQHCONN hconn, MQHOBJ hobj, MQLONG selector)
{
    MQLONG value = -99, cc, rc;
    mqi.MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, NULL, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    return value;
}

/* Connect, open, put, browse, get by MsgId, inquire, MQPUT1, close, disconnect. */
static void runScenario(void)
{
    MQLONG cc, rc;
    MQCNO cno = cnoDefault();
    MQHCONN hconn = 0;
    // The queue manager is named here, while other runs pass an empty name and get the default
    // one.
    mqi.MQCONNX("TWINFEED", &cno, &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);

    MQOD od = odDefault("Q1");
    MQHOBJ hobj = 0;
    // One handle serves the whole scenario, so it needs input for the gets, browse for the
    // browses, output for the puts and inquire for the depths. A missing option would make the
    // matching calls fail later.
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE, &hobj, &cc,
               &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(padded(od.ResolvedQName, 48, "Q1") && padded(od.ResolvedQMgrName, 48, "TWINFEED"));
    CHECK(od.ResolvedType == MQOT_Q && od.ResObjectString.VSLength == 0);

    MQMD put[3];
    // The descriptors are kept because their MsgIds identify the messages later. The order
    // matters: with equal priorities the messages are browsed in the order they were put.
    putText(hconn, hobj, "first", &put[0]);
    putText(hconn, hobj, "second", &put[1]);
    putText(hconn, hobj, "third", &put[2]);
    // A generated MsgId begins with "AMQ " and the queue manager's name, 4 + 8 = 12 bytes. The
    // whole 24 bytes must differ between two messages.
    CHECK(memcmp(put[0].MsgId, "AMQ TWINFEED", 12) == 0 &&
          memcmp(put[0].MsgId, put[2].MsgId, 24) != 0);

    /* Without MatchOptions the ids left in the descriptor by one get select nothing. */
    MQMD md = mdDefault();
    MQGMO gmo = gmoDefault(MQGMO_BROWSE_FIRST, MQMO_NONE);
    checkGet(hconn, hobj, &md, &gmo, "first");
    gmo = gmoDefault(MQGMO_BROWSE_NEXT, MQMO_NONE);
    checkGet(hconn, hobj, &md, &gmo, "second");
    // The id read back must be the one that the second put returned, which shows that both calls
    // place MsgId at the same offset.
    CHECK(memcmp(md.MsgId, put[1].MsgId, 24) == 0);

    /* By MsgId alone: a CorrelId in the descriptor does not count. */
    md = mdDefault();
    memcpy(md.MsgId, put[2].MsgId, 24);
    memset(md.CorrelId, 'x', 24);
    gmo = gmoDefault(MQGMO_NO_SYNCPOINT, MQMO_MATCH_MSG_ID);
    checkGet(hconn, hobj, &md, &gmo, "third");
    // Three puts less one destructive get leave 2; the two browses removed nothing.
    CHECK(inquireInteger(hconn, hobj, MQIA_CURRENT_Q_DEPTH) == 2);
    // 7 is the depth that main gave Q1 when it defined the queue, so the value has come from
    // another process through the store.
    CHECK(inquireInteger(hconn, hobj, MQIA_MAX_Q_DEPTH) == 7);

    /* Several attributes at once, and the name. */
    MQLONG selectors[] = {MQIA_INHIBIT_PUT, MQCA_Q_NAME, MQIA_CURRENT_Q_DEPTH};
    // Integer results are packed in the order of their selectors and skip the character one. Three
    // selectors thus give two integers, values[0] for inhibit-put and values[1] for the depth, and
    // the queue name goes to the separate 48-byte area.
    MQLONG values[2] = {-99, -99};
    char name[48];
    mqi.MQINQ(hconn, hobj, 3, selectors, 2, values, sizeof name, name, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(values[0] == 0 && values[1] == 2 && padded(name, sizeof name, "Q1"));

    /* MQGMO_CONVERT: nothing to do when the CCSID and Encoding are the message's; else the
     * message comes back as it is, with its own CCSID and a warning. */
    md = mdDefault();
    // 819 is the message's own character set and mdDefault has its encoding, so this get asks for
    // no change and must succeed without a warning.
    md.CodedCharSetId = 819;
    gmo = gmoDefault(MQGMO_BROWSE_FIRST | MQGMO_CONVERT, MQMO_NONE);
    checkGet(hconn, hobj, &md, &gmo, "first");
    md = mdDefault();
    // Asking for 1208 while the message is in 819 gives the warning. On return the field holds 819
    // again, so the caller can tell what it really received.
    md.CodedCharSetId = 1208;
    gmo = gmoDefault(MQGMO_NO_SYNCPOINT | MQGMO_CONVERT, MQMO_NONE);
    char buffer[16];
    MQLONG dataLength = 0;
    mqi.MQGET(hconn, hobj, &md, &gmo, sizeof buffer, buffer, &dataLength, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_WARNING, MQRC_NOT_CONVERTED);
    CHECK(dataLength == 5 && memcmp(buffer, "first", 5) == 0 && md.CodedCharSetId == 819);
    // The warning did not keep the message on the queue: the depth goes from 2 to 1, and "second"
    // is what remains for the runs that follow.
    CHECK(inquireInteger(hconn, hobj, MQIA_CURRENT_Q_DEPTH) == 1);

    /* MQPUT1 to another queue. */
    MQOD od2 = odDefault("Q2");
    MQMD md2 = mdDefault();
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
    // MQPUT1 opens, puts and closes in one call, so there is no handle to close. The resolved
    // names come back in both the object descriptor and the put options.
    mqi.MQPUT1(hconn, &od2, &md2, &pmo, 3, "one", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(padded(od2.ResolvedQName, 48, "Q2") && padded(pmo.ResolvedQName, 48, "Q2"));
    CHECK(memcmp(md2.MsgId, "AMQ TWINFEED", 12) == 0);
    MQHOBJ inquire2 = 0;
    // The descriptor is built anew because MQPUT1 wrote its results into it.
    od2 = odDefault("Q2");
    mqi.MQOPEN(hconn, &od2, MQOO_INQUIRE, &inquire2, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(inquireInteger(hconn, inquire2, MQIA_CURRENT_Q_DEPTH) == 1);

    /* The queue manager object, for its name. */
    MQOD qmgrOd = odDefault("");
    // The object type alone selects the queue manager; the name stays empty, and the resolved name
    // tells which one was opened.
    qmgrOd.ObjectType = MQOT_Q_MGR;
    MQHOBJ qmgr = 0;
    mqi.MQOPEN(hconn, &qmgrOd, MQOO_INQUIRE, &qmgr, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(qmgrOd.ResolvedType == MQOT_Q_MGR && padded(qmgrOd.ResolvedQMgrName, 48, "TWINFEED"));
    MQLONG selector = MQCA_Q_MGR_NAME;
    // Only a character attribute is asked for, so the integer count is 0 and its array may be
    // NULL.
    mqi.MQINQ(hconn, qmgr, 1, &selector, 0, NULL, sizeof name, name, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(padded(name, sizeof name, "TWINFEED"));

    /* What a binding calls on MQCLOSE, then the close. */
    const MQLONG callbackOperations[] = {MQOP_DEREGISTER, MQOP_SUSPEND, MQOP_RESUME};
    const MQLONG controlOperations[] = {MQOP_SUSPEND, MQOP_RESUME, MQOP_STOP};
    // The two arrays are walked together: deregister with suspend, then suspend with resume, then
    // resume with stop. No callback was registered on this handle, and these calls must still
    // report success.
    for (int i = 0; i < 3; ++i) {
        mqi.MQCB(hconn, callbackOperations[i], NULL, hobj, NULL, NULL, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        mqi.MQCTL(hconn, controlOperations[i], NULL, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    }
    // The loop closes through copies in this array, so it is handles[i] that becomes -1, while
    // hobj, inquire2 and qmgr keep their old values and must not be used again.
    MQHOBJ handles[] = {hobj, inquire2, qmgr};
    for (int i = 0; i < 3; ++i) {
        mqi.MQCLOSE(hconn, &handles[i], 0, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
        CHECK(handles[i] == -1);
    }
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // A successful disconnect makes the handle unusable by setting it to -1, as a close does with
    // an object handle.
    CHECK(hconn == -1);
}

/* A version-1 caller's structures end where version 1 ends: nothing is written beyond. */
static void runVersion1(void)
{
    // The guard lies behind the newest layout, so a write is caught both in the later fields of a
    // structure and beyond its end.
    enum { kGuard = 64 };
    struct {
        MQOD od;
        unsigned char guard[kGuard];
    } od;
    struct {
        MQMD md;
        unsigned char guard[kGuard];
    } md;
    struct {
        MQGMO gmo;
        unsigned char guard[kGuard];
    } gmo;
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);

    /* The bytes after each version-1 part are filled with a pattern that must survive. */
    od.od = odDefault("Q1");
    od.od.Version = 1;
    // The fill has to come after the defaults and the version, or they would overwrite it. Here it
    // covers 424 + 64 - 168 = 320 bytes, from the first field of version 2 to the end of the
    // guard.
    memset((char*)&od + 168, 0xA5, sizeof od - 168);
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od.od, MQOO_BROWSE, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);

    md.md = mdDefault();
    md.md.Version = 1;
    // Version 1 of the message descriptor ends at 324, so the pattern covers 364 + 64 - 324 = 104
    // bytes, group fields included.
    memset((char*)&md + 324, 0xA5, sizeof md - 324);
    gmo.gmo = gmoDefault(MQGMO_BROWSE_FIRST, MQMO_NONE);
    gmo.gmo.Version = 1;
    // MatchOptions begins at offset 72, so its MQMO_NONE is overwritten as well. A library that
    // read it despite Version 1 would find 0xA5A5A5A5 there.
    memset((char*)&gmo + 72, 0xA5, sizeof gmo - 72);
    char buffer[16];
    MQLONG dataLength = 0;
    // This relies on the first scenario having left "second" on Q1. A browse keeps it there for
    // the refusal cases.
    mqi.MQGET(hconn, hobj, &md.md, &gmo.gmo, sizeof buffer, buffer, &dataLength, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // The version belongs to the caller: a library that raised it would make the caller believe
    // that later fields exist.
    CHECK(md.md.Version == 1 && dataLength > 0);

    const unsigned char* tails[] = {(unsigned char*)&od + 168, (unsigned char*)&md + 324,
                                    (unsigned char*)&gmo + 72};
    // The entries are in the order of tails, and the offsets must match those of the fills above.
    // A smaller offset would report bytes that version 1 may write, a larger one would miss some.
    size_t lengths[] = {sizeof od - 168, sizeof md - 324, sizeof gmo - 72};
    for (int i = 0; i < 3; ++i)
        for (size_t j = 0; j < lengths[i]; ++j)
            if (tails[i][j] != 0xA5) {
                fprintf(stderr, "structure %d: byte %zu past version 1 written\n", i, j);
                ++failures;
                // Leaves the inner loop only, so a damaged structure is reported once, at its
                // first changed byte, and the next one is still examined.
                break;
            }
    mqi.MQDISC(&hconn, &cc, &rc);
}

/* The refused versions and options, and the calls that are not implemented. */
enum Case {
    // A new case needs its name here, a row in kCases and a call in the second switch of runCase.
    // If the call is left out, both codes stay at -99 and the case fails.
    ConnectOptionsBadStrucId,
    ConnectOptionsForAClient,
    ConnectOptionsWithAClientChannel,
    OpenVersion5,
    OpenVersion0,
    OpenWithAnObjectString,
    OpenWithASelectionString,
    OpenADistributionList,
    PutDescriptorVersion3,
    PutASegment,
    PutOptionsVersion4,
    PutOptionsBadStrucId,
    PutWithAnUnknownMessageHandle,
    PutWithAnAction,
    PutWithTwoContextOptions,
    PutPassingContextWithoutItsOpenOption,
    PutPassingContextFromAHandleThatSavesNone,
    GetOptionsVersion5,
    GetOptionsBadStrucId,
    GetWithUnknownMatchOptions,
    GetByMsgTokenWithVersion2,
    GetByMsgToken,
    GetByGroupWithDescriptorVersion1,
    GetByAGroupNoMessageIsIn,
    GetWithAnUnknownMessageHandle,
    BrowseWithSyncpoint,
    PutOneToTheQueueManager,
    InquireAnUnknownSelector,
    InquireTheQueueManagerForADepth,
    InquireWithoutOpenForInquire,
    InquireIntoTooFewIntegers,
    RegisterACallbackWithoutItsDescriptor,
    StartCallbacksWithoutControlOptions,
    SetWithoutOpenForSet,
    Begin,
    BeginWithBadOptions,
    Commit,
    Back,
    Status,
    Subscribe,
    SubscriptionRequest,
    CreateMessageHandleWithoutOptions,
    DeleteAnUnknownMessageHandle,
    SetAPropertyOfAnUnknownHandle,
    InquireAPropertyOfAnUnknownHandle,
    DeleteAPropertyOfAnUnknownHandle,
};

// The expected codes of each case, run from top to bottom on one connection. The macro also turns
// the enumerator into text, so a failure is reported by name. Commit, Back and Begin are here
// although they are not refused: the first two succeed with nothing to do, and Begin gives a
// warning.
static const struct {
    enum Case which;
    const char* name;
    MQLONG cc;
    MQLONG rc;
} kCases[] = {
#define CASE(which, cc, rc)                                                                        \
    {                                                                                              \
        which, #which, cc, rc                                                                      \
    }
    CASE(ConnectOptionsBadStrucId, MQCC_FAILED, MQRC_CNO_ERROR),
    CASE(ConnectOptionsForAClient, MQCC_FAILED, MQRC_ENVIRONMENT_ERROR),
    CASE(ConnectOptionsWithAClientChannel, MQCC_FAILED, MQRC_ENVIRONMENT_ERROR),
    CASE(OpenVersion5, MQCC_FAILED, MQRC_OD_ERROR),
    CASE(OpenVersion0, MQCC_FAILED, MQRC_OD_ERROR),
    CASE(OpenWithAnObjectString, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(OpenWithASelectionString, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(OpenADistributionList, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(PutDescriptorVersion3, MQCC_FAILED, MQRC_MD_ERROR),
    CASE(PutASegment, MQCC_FAILED, MQRC_MSG_FLAGS_ERROR),
    CASE(PutOptionsVersion4, MQCC_FAILED, MQRC_PMO_ERROR),
    CASE(PutOptionsBadStrucId, MQCC_FAILED, MQRC_PMO_ERROR),
    CASE(PutWithAnUnknownMessageHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(PutWithAnAction, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(PutWithTwoContextOptions, MQCC_FAILED, MQRC_OPTIONS_ERROR),
    CASE(PutPassingContextWithoutItsOpenOption, MQCC_FAILED, MQRC_NOT_OPEN_FOR_PASS_ALL),
    CASE(PutPassingContextFromAHandleThatSavesNone, MQCC_FAILED, MQRC_CONTEXT_HANDLE_ERROR),
    CASE(GetOptionsVersion5, MQCC_FAILED, MQRC_GMO_ERROR),
    CASE(GetOptionsBadStrucId, MQCC_FAILED, MQRC_GMO_ERROR),
    CASE(GetWithUnknownMatchOptions, MQCC_FAILED, MQRC_MATCH_OPTIONS_ERROR),
    CASE(GetByMsgTokenWithVersion2, MQCC_FAILED, MQRC_WRONG_GMO_VERSION),
    CASE(GetByMsgToken, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(GetByGroupWithDescriptorVersion1, MQCC_FAILED, MQRC_WRONG_MD_VERSION),
    CASE(GetByAGroupNoMessageIsIn, MQCC_FAILED, MQRC_NO_MSG_AVAILABLE),
    CASE(GetWithAnUnknownMessageHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(BrowseWithSyncpoint, MQCC_FAILED, MQRC_OPTIONS_ERROR),
    CASE(PutOneToTheQueueManager, MQCC_FAILED, MQRC_OBJECT_TYPE_ERROR),
    CASE(InquireAnUnknownSelector, MQCC_FAILED, MQRC_SELECTOR_ERROR),
    CASE(InquireTheQueueManagerForADepth, MQCC_FAILED, MQRC_SELECTOR_ERROR),
    CASE(InquireWithoutOpenForInquire, MQCC_FAILED, MQRC_NOT_OPEN_FOR_INQUIRE),
    CASE(InquireIntoTooFewIntegers, MQCC_WARNING, MQRC_INT_ATTR_COUNT_TOO_SMALL),
    CASE(RegisterACallbackWithoutItsDescriptor, MQCC_FAILED, MQRC_CBD_ERROR),
    CASE(StartCallbacksWithoutControlOptions, MQCC_FAILED, MQRC_CTLO_ERROR),
    CASE(SetWithoutOpenForSet, MQCC_FAILED, MQRC_NOT_OPEN_FOR_SET),
    CASE(Begin, MQCC_WARNING, MQRC_NO_EXTERNAL_PARTICIPANTS),
    CASE(BeginWithBadOptions, MQCC_FAILED, MQRC_BO_ERROR),
    CASE(Commit, MQCC_OK, MQRC_NONE),
    CASE(Back, MQCC_OK, MQRC_NONE),
    CASE(Status, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(Subscribe, MQCC_FAILED, MQRC_SD_ERROR),
    CASE(SubscriptionRequest, MQCC_FAILED, MQRC_HOBJ_ERROR),
    CASE(CreateMessageHandleWithoutOptions, MQCC_FAILED, MQRC_CMHO_ERROR),
    CASE(DeleteAnUnknownMessageHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(SetAPropertyOfAnUnknownHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(InquireAPropertyOfAnUnknownHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(DeleteAPropertyOfAnUnknownHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
#undef CASE
};

/* Runs one case on a connection with Q1 open for everything (holding a message) and Q2 open for
 * output only. */
static void runCase(enum Case which, MQHCONN hconn, MQHOBJ q1, MQHOBJ q2, MQLONG* cc, MQLONG* rc)
{
    // Each case starts from fresh and valid structures and changes only what it is about, so that
    // the reason returned can be traced to that change and nothing carries over from the case
    // before.
    MQCNO cno = cnoDefault();
    MQOD od = odDefault("Q1");
    MQMD md = mdDefault();
    MQGMO gmo = gmoDefault(MQGMO_BROWSE_FIRST, MQMO_NONE);
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
    MQHCONN newHconn = 0;
    MQHOBJ hobj = 0;
    // No message handle is created in these cases, so 0 serves as an unknown one in the property
    // and delete calls.
    MQHMSG hmsg = 0;
    MQLONG selector = MQIA_CURRENT_Q_DEPTH, value = 0, dataLength = 0;
    char buffer[16];
    char channel[8] = {0};

    // The first switch prepares the structures and the second makes the call. Cases that differ
    // only in a field can therefore share one call.
    switch (which) {
    case ConnectOptionsBadStrucId: memcpy(cno.StrucId, "CNX ", 4); break;
    case ConnectOptionsForAClient: cno.Options = MQCNO_CLIENT_BINDING; break;
    case ConnectOptionsWithAClientChannel:
        // ClientConnPtr lies past the 12 bytes of version 1, so the version is raised for the
        // library to look at it. The pointer only has to be non-null; the channel bytes are zeros.
        cno.Version = 2;
        cno.ClientConnPtr = channel;
        break;
    case OpenVersion5: od.Version = 5; break;
    case OpenVersion0: od.Version = 0; break;
    case OpenWithAnObjectString:
        od.ObjectString.VSPtr = "a/topic";
        // The length is given explicitly, 7 for "a/topic", as it is 12 for the selection string
        // below.
        od.ObjectString.VSLength = 7;
        break;
    case OpenWithASelectionString:
        od.SelectionString.VSPtr = "Priority > 3";
        od.SelectionString.VSLength = 12;
        break;
    case OpenADistributionList: od.RecsPresent = 2; break;
    case PutDescriptorVersion3: md.Version = 3; break;
    case PutASegment: md.MsgFlags = 2; break;
    case PutOptionsVersion4: pmo.Version = 4; break;
    case PutOptionsBadStrucId: memcpy(pmo.StrucId, "PMX ", 4); break;
    // No handle with this number was created, so the put must look the handle up and refuse it
    // before it stores a message.
    case PutWithAnUnknownMessageHandle: pmo.NewMsgHandle = 5; break;
    case PutWithAnAction: pmo.Action = 1; break; /* a reply to the original message */
    // The two options contradict each other, since one asks for no context and the other for the
    // default one.
    case PutWithTwoContextOptions: pmo.Options = MQPMO_NO_CONTEXT | MQPMO_DEFAULT_CONTEXT; break;
    case PutPassingContextWithoutItsOpenOption:
    case PutPassingContextFromAHandleThatSavesNone:
        // Both cases name Q1's handle as the source and differ in the handle they put to. Q2's
        // shared handle lacks the open option for passing context, which gives 2093; a handle
        // opened with that option gets past this test and is refused with 2097, because the source
        // saved nothing.
        pmo.Options = MQPMO_PASS_ALL_CONTEXT;
        pmo.Context = q1; /* opened without MQOO_SAVE_ALL_CONTEXT */
        break;
    case GetOptionsVersion5: gmo.Version = 5; break;
    case GetOptionsBadStrucId: memcpy(gmo.StrucId, "GMX ", 4); break;
    case GetWithUnknownMatchOptions: gmo.MatchOptions = 0x10000; break;
    case GetByMsgTokenWithVersion2:
        // MsgToken begins at offset 80, where version 2 ends, so this version cannot carry the
        // token it asks to match. The next case asks the same with version 4 and gets "not
        // supported" in place of the wrong version.
        gmo.Version = 2;
        gmo.MatchOptions = MQMO_MATCH_MSG_TOKEN;
        break;
    case GetByMsgToken: gmo.MatchOptions = MQMO_MATCH_MSG_TOKEN; break;
    case GetByGroupWithDescriptorVersion1:
        // GroupId begins at 324, the length of a version-1 descriptor, so there is no group id to
        // match.
        md.Version = 1;
        gmo.MatchOptions = MQMO_MATCH_GROUP_ID;
        break;
    case GetByAGroupNoMessageIsIn:
        // A group id that no message has. Q1 does hold a message, so "no message available" shows
        // that the group id was really compared.
        memset(md.GroupId, 'g', sizeof md.GroupId);
        gmo.MatchOptions = MQMO_MATCH_GROUP_ID;
        break;
    case GetWithAnUnknownMessageHandle: gmo.MsgHandle = 7; break;
    // A browse removes nothing that a unit of work could give back, so the two options are refused
    // together.
    case BrowseWithSyncpoint: gmo.Options = MQGMO_BROWSE_FIRST | MQGMO_SYNCPOINT; break;
    case PutOneToTheQueueManager: od.ObjectType = MQOT_Q_MGR; break;
    // The remaining cases pass the defaults on or differ in the arguments of their call.
    default: break;
    }

    switch (which) {
    case ConnectOptionsBadStrucId:
    case ConnectOptionsForAClient:
    case ConnectOptionsWithAClientChannel:
        mqi.MQCONNX("", &cno, &newHconn, cc, rc);
        // Runs if a connection that should be refused was made. The codes of this cleanup go into
        // throwaway compound literals, so that cc and rc still hold the result under test for the
        // comparison in runCases.
        if (*cc != MQCC_FAILED)
            mqi.MQDISC(&newHconn, &(MQLONG){0}, &(MQLONG){0});
        break;
    case OpenVersion5:
    case OpenVersion0:
    case OpenWithAnObjectString:
    case OpenWithASelectionString:
    case OpenADistributionList:
        // As with the connections, a handle that should not have been given is closed again
        // without touching the codes to be compared.
        mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &hobj, cc, rc);
        if (*cc != MQCC_FAILED)
            mqi.MQCLOSE(hconn, &hobj, 0, &(MQLONG){0}, &(MQLONG){0});
        break;
    case PutDescriptorVersion3:
    case PutASegment:
    case PutOptionsVersion4:
    case PutOptionsBadStrucId:
    case PutWithAnUnknownMessageHandle:
    case PutWithAnAction:
    case PutWithTwoContextOptions:
    case PutPassingContextWithoutItsOpenOption:
        mqi.MQPUT(hconn, q2, &md, &pmo, 1, "x", cc, rc);
        break;
    case PutPassingContextFromAHandleThatSavesNone:
        od = odDefault("Q2");
        // The put overwrites the codes of this open, so the pair that is compared comes from the
        // put. The close discards its own codes for the same reason.
        mqi.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT, &hobj, cc, rc);
        mqi.MQPUT(hconn, hobj, &md, &pmo, 1, "x", cc, rc);
        mqi.MQCLOSE(hconn, &hobj, 0, &(MQLONG){0}, &(MQLONG){0});
        break;
    case GetOptionsVersion5:
    case GetOptionsBadStrucId:
    case GetWithUnknownMatchOptions:
    case GetByMsgTokenWithVersion2:
    case GetByMsgToken:
    case GetByGroupWithDescriptorVersion1:
    case GetByAGroupNoMessageIsIn:
    case GetWithAnUnknownMessageHandle:
    case BrowseWithSyncpoint:
        // Every get case uses the same handle, opened for both input and browse, so none can fail
        // for want of an open option.
        mqi.MQGET(hconn, q1, &md, &gmo, sizeof buffer, buffer, &dataLength, cc, rc);
        break;
    case PutOneToTheQueueManager: mqi.MQPUT1(hconn, &od, &md, &pmo, 1, "x", cc, rc); break;
    case InquireAnUnknownSelector:
        selector = 1999;
        mqi.MQINQ(hconn, q1, 1, &selector, 1, &value, 0, NULL, cc, rc);
        break;
    case InquireTheQueueManagerForADepth:
        od = odDefault("");
        od.ObjectType = MQOT_Q_MGR;
        // The open is valid and the selector is a known one, but a depth belongs to a queue, so
        // the inquiry itself is refused.
        mqi.MQOPEN(hconn, &od, MQOO_INQUIRE, &hobj, cc, rc);
        mqi.MQINQ(hconn, hobj, 1, &selector, 1, &value, 0, NULL, cc, rc);
        mqi.MQCLOSE(hconn, &hobj, 0, &(MQLONG){0}, &(MQLONG){0});
        break;
    case InquireWithoutOpenForInquire:
        // Q2's handle was opened for output alone.
        mqi.MQINQ(hconn, q2, 1, &selector, 1, &value, 0, NULL, cc, rc);
        break;
    case InquireIntoTooFewIntegers:
        // One integer selector with room for none. This is a warning and not a failure, unlike the
        // other refused inquiries.
        mqi.MQINQ(hconn, q1, 1, &selector, 0, NULL, 0, NULL, cc, rc);
        break;
    case RegisterACallbackWithoutItsDescriptor:
        // The message descriptor and get options are valid, so the NULL callback descriptor is
        // what is left to refuse.
        mqi.MQCB(hconn, MQOP_REGISTER, NULL, q1, &md, &gmo, cc, rc);
        break;
    case StartCallbacksWithoutControlOptions: mqi.MQCTL(hconn, MQOP_START, NULL, cc, rc); break;
    case SetWithoutOpenForSet:
        mqi.MQSET(hconn, q1, 1, &selector, 1, &value, 0, NULL, cc, rc);
        break;
    case Begin: mqi.MQBEGIN(hconn, NULL, cc, rc); break;
    case BeginWithBadOptions: {
        // Version 2 is what makes this structure bad; the identifier is right and the options are
        // 0. The unit-of-work run passes the same with version 1 and gets the ordinary warning.
        MQBO bo = {{'B', 'O', ' ', ' '}, 2, 0};
        mqi.MQBEGIN(hconn, &bo, cc, rc);
        break;
    }
    case Commit: mqi.MQCMIT(hconn, cc, rc); break;
    case Back: mqi.MQBACK(hconn, cc, rc); break;
    case Status: mqi.MQSTAT(hconn, 1, buffer, cc, rc); break;
    case Subscribe: mqi.MQSUB(hconn, NULL, &hobj, &hobj, cc, rc); break;
    // hobj is still 0, as nothing was opened in this case, so the subscription handle is unknown.
    case SubscriptionRequest: mqi.MQSUBRQ(hconn, hobj, 1, NULL, cc, rc); break;
    case CreateMessageHandleWithoutOptions: mqi.MQCRTMH(hconn, NULL, &hmsg, cc, rc); break;
    case DeleteAnUnknownMessageHandle: mqi.MQDLTMH(hconn, &hmsg, NULL, cc, rc); break;
    case SetAPropertyOfAnUnknownHandle:
        mqi.MQSETMP(hconn, hmsg, NULL, NULL, NULL, 0, 1, buffer, cc, rc);
        break;
    case InquireAPropertyOfAnUnknownHandle:
        mqi.MQINQMP(hconn, hmsg, NULL, NULL, NULL, &value, sizeof buffer, buffer, &dataLength, cc,
                    rc);
        break;
    case DeleteAPropertyOfAnUnknownHandle: mqi.MQDLTMP(hconn, hmsg, NULL, NULL, cc, rc); break;
    }
}

// Opens the two handles that the cases share and compares each result with its row. Q1 has to hold
// a message beforehand, for the browsing cases and for the depth comparison at the end.
static void runCases(void)
{
    MQLONG cc, rc;
    MQCNO cno = cnoDefault();
    MQHCONN hconn = 0;
    mqi.MQCONNX("", &cno, &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQOD od = odDefault("Q1");
    MQHOBJ q1 = 0, q2 = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE, &q1, &cc,
               &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    od = odDefault("Q2");
    // Output only, on purpose: the cases about inquiring and about passing context need a handle
    // that lacks those open options.
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT, &q2, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQLONG depth = inquireInteger(hconn, q1, MQIA_CURRENT_Q_DEPTH);
    CHECK(depth > 0);

    for (size_t i = 0; i < sizeof kCases / sizeof *kCases; ++i) {
        // Values that no call returns, set again for each row, so a call that writes no codes
        // cannot pass on those of the row before.
        cc = rc = -99;
        runCase(kCases[i].which, hconn, q1, q2, &cc, &rc);
        // Compared by hand and not with CHECK_RESULT, which would print the same source line for
        // every row where the case's name is needed.
        if (cc != kCases[i].cc || rc != kCases[i].rc) {
            fprintf(stderr, "%s: CC %d reason %d, expected CC %d reason %d\n", kCases[i].name,
                    (int)cc, (int)rc, (int)kCases[i].cc, (int)kCases[i].rc);
            ++failures;
        }
    }
    /* Nothing refused took a message away or added one. */
    CHECK(inquireInteger(hconn, q1, MQIA_CURRENT_Q_DEPTH) == depth);
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

/* Gets the next message of the handle with these options into text (64 bytes at most); its
 * descriptor into md. */
static void getText(MQHCONN hconn, MQHOBJ hobj, MQLONG options, MQMD* md, char* text,
                    MQLONG expectedReason)
{
    MQGMO gmo = gmoDefault(options, MQMO_NONE);
    MQLONG dataLength = 0, cc, rc;
    *md = mdDefault();
    // 63 leaves the last of the 64 bytes for the terminator, since a message carries none.
    mqi.MQGET(hconn, hobj, md, &gmo, 63, text, &dataLength, &cc, &rc);
    // An expected reason of 0 means success and any other one a failure, so this helper cannot be
    // used for a get that should give a warning.
    CHECK_RESULT(cc, rc, expectedReason ? MQCC_FAILED : MQCC_OK, expectedReason);
    // After a failed get the text becomes an empty string, so a caller does not compare the text
    // of the get before.
    text[cc == MQCC_FAILED ? 0 : dataLength] = '\0';
}

// Unlike putText, this sends the caller's descriptor as it is, so that context fields set in it
// reach the queue manager. The context handle is used when the options ask to pass context;
// otherwise it is 0.
static void putWith(MQHCONN hconn, MQHOBJ hobj, const char* text, MQLONG options, MQHOBJ context,
                    MQMD* md)
{
    MQPMO pmo = pmoDefault(options);
    MQLONG cc, rc;
    pmo.Context = context;
    mqi.MQPUT(hconn, hobj, md, &pmo, (MQLONG)strlen(text), (void*)text, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

/* A unit of work: its put unseen and its get given back by MQBACK, with BackoutCount 1; MQBEGIN,
 * then a get and a put committed together; the queue manager's syncpoint attributes. */
static void runUnitOfWork(void)
{
    MQLONG cc, rc;
    MQCNO cno = cnoDefault();
    MQHCONN hconn = 0;
    mqi.MQCONNX("", &cno, &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQOD od = odDefault("Q3");
    MQHOBJ q3 = 0;
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_OUTPUT | MQOO_INQUIRE, &q3, &cc,
               &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);

    MQMD md = mdDefault();
    char text[64];
    putWith(hconn, q3, "kept", MQPMO_NO_SYNCPOINT, 0, &md);
    // A used descriptor holds the MsgId of the message before, and a put with a non-zero MsgId
    // would give the new message that same id.
    md = mdDefault();
    putWith(hconn, q3, "dropped", MQPMO_SYNCPOINT, 0, &md);
    CHECK(inquireInteger(hconn, q3, MQIA_CURRENT_Q_DEPTH) == 2); /* uncommitted puts count */
    // "kept" was put first, so it is the one returned. The get joins the unit of work that the put
    // of "dropped" is already in.
    getText(hconn, q3, MQGMO_SYNCPOINT, &md, text, MQRC_NONE);
    CHECK(strcmp(text, "kept") == 0);
    CHECK(inquireInteger(hconn, q3, MQIA_CURRENT_Q_DEPTH) == 1); /* uncommitted gets do not */
    // Undoes both: "kept" comes back, counted once as backed out, and "dropped" goes away, so the
    // second browse finds nothing.
    mqi.MQBACK(hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    getText(hconn, q3, MQGMO_BROWSE_FIRST, &md, text, MQRC_NONE);
    CHECK(strcmp(text, "kept") == 0 && md.BackoutCount == 1);
    getText(hconn, q3, MQGMO_BROWSE_NEXT, &md, text, MQRC_NO_MSG_AVAILABLE);

    MQBO bo = {{'B', 'O', ' ', ' '}, 1, 0};
    mqi.MQBEGIN(hconn, &bo, &cc, &rc);
    // The warning says that no outside resource manager takes part; the unit of work is still
    // started, and the two calls after it belong to it.
    CHECK_RESULT(cc, rc, MQCC_WARNING, MQRC_NO_EXTERNAL_PARTICIPANTS);
    getText(hconn, q3, MQGMO_SYNCPOINT, &md, text, MQRC_NONE);
    md = mdDefault();
    putWith(hconn, q3, "committed", MQPMO_SYNCPOINT, 0, &md);
    mqi.MQCMIT(hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // Got outside a unit of work, which makes the removal final. BackoutCount is 0 because this
    // message was never given back, and the failed get after it proves that "kept" was really
    // consumed by the commit.
    getText(hconn, q3, MQGMO_NO_SYNCPOINT, &md, text, MQRC_NONE);
    CHECK(strcmp(text, "committed") == 0 && md.BackoutCount == 0);
    getText(hconn, q3, MQGMO_NO_SYNCPOINT, &md, text, MQRC_NO_MSG_AVAILABLE);

    MQOD qmgrOd = odDefault("");
    qmgrOd.ObjectType = MQOT_Q_MGR;
    MQHOBJ qmgr = 0;
    mqi.MQOPEN(hconn, &qmgrOd, MQOO_INQUIRE, &qmgr, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(inquireInteger(hconn, qmgr, MQIA_SYNCPOINT) == MQSP_AVAILABLE);
    // The limit that this queue manager is expected to report; the scenario itself stays far below
    // it.
    CHECK(inquireInteger(hconn, qmgr, MQIA_MAX_UNCOMMITTED_MSGS) == 10000);
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

// The first three fields are the identity of a message's context, the other five its origin. With
// origin 0 the latter are ignored, as they must be when only the identity was passed. Fields are
// compared over their full width, so differing padding counts as a difference.
static int sameContext(const MQMD* a, const MQMD* b, int origin)
{
    int identity = memcmp(a->UserIdentifier, b->UserIdentifier, 12) == 0 &&
                   memcmp(a->AccountingToken, b->AccountingToken, 32) == 0 &&
                   memcmp(a->ApplIdentityData, b->ApplIdentityData, 32) == 0;
    if (!origin)
        return identity;
    return identity && a->PutApplType == b->PutApplType &&
           memcmp(a->PutApplName, b->PutApplName, 28) == 0 &&
           memcmp(a->PutDate, b->PutDate, 8) == 0 && memcmp(a->PutTime, b->PutTime, 8) == 0 &&
           memcmp(a->ApplOriginData, b->ApplOriginData, 4) == 0;
}

/* Context set by one put, saved by the get of it, passed whole by MQPUT and its identity by
 * MQPUT1, as a mover of messages keeps it. */
static void runPassedContext(void)
{
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQOD od = odDefault("Q3");
    // Four handles on the same queue, one for each part: putting with a given context, getting
    // with its context saved, putting with it passed on, and getting without saving.
    MQHOBJ setting = 0, saving = 0, passing = 0, plain = 0;
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_SET_ALL_CONTEXT, &setting, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    od = odDefault("Q3");
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED | MQOO_SAVE_ALL_CONTEXT, &saving, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    od = odDefault("Q3");
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT, &passing, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    od = odDefault("Q3");
    mqi.MQOPEN(hconn, &od, MQOO_INPUT_SHARED, &plain, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);

    // Each text fills its field exactly, blanks included, so nothing is left for the queue manager
    // to pad and the copies can be compared byte by byte.
    MQMD original = mdDefault();
    memcpy(original.UserIdentifier, "binding     ", 12);
    memset(original.AccountingToken, 0x5A, 32);
    memcpy(original.ApplIdentityData, "the identity                    ", 32);
    original.PutApplType = 28;
    memcpy(original.PutApplName, "the original application    ", 28);
    memcpy(original.PutDate, "20240229", 8);
    memcpy(original.PutTime, "23595999", 8);
    memcpy(original.ApplOriginData, "orig", 4);
    // The put writes into its descriptor, so it works on a copy and original stays as the
    // reference for the checks below.
    MQMD md = original;
    putWith(hconn, setting, "set", MQPMO_SET_ALL_CONTEXT, 0, &md);
    char text[64];
    // This get does two things: it returns the context for the check and stores it with the saving
    // handle. The puts below depend on that, so it has to come before them.
    getText(hconn, saving, MQGMO_NO_SYNCPOINT, &md, text, MQRC_NONE);
    CHECK(strcmp(text, "set") == 0 && sameContext(&md, &original, 1));

    // The defaults leave the context fields empty, so whatever arrives can only have come from the
    // saving handle.
    md = mdDefault();
    putWith(hconn, passing, "passed", MQPMO_PASS_ALL_CONTEXT, saving, &md);
    // Read through the plain handle, so that the context stored with saving is not replaced and
    // the MQPUT1 below still passes the first message's.
    getText(hconn, plain, MQGMO_NO_SYNCPOINT, &md, text, MQRC_NONE);
    CHECK(strcmp(text, "passed") == 0 && sameContext(&md, &original, 1));

    /* MQPUT1 opens the queue with the open option its context option needs. */
    od = odDefault("Q3");
    md = mdDefault();
    MQPMO pmo = pmoDefault(MQPMO_PASS_IDENTITY_CONTEXT);
    pmo.Context = saving;
    mqi.MQPUT1(hconn, &od, &md, &pmo, 3, "one", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    getText(hconn, plain, MQGMO_NO_SYNCPOINT, &md, text, MQRC_NONE);
    // Only the identity is compared; the origin fields were made for this put and differ, as the
    // next check shows.
    CHECK(strcmp(text, "one") == 0 && sameContext(&md, &original, 0));
    CHECK(memcmp(md.PutApplName, original.PutApplName, 28) != 0); /* its own origin */
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

/* A program that forks after MQCONN, through the loaded library: the child's inherited handles are
 * refused, its own connection works, and its end, with the library's static objects destroyed,
 * does not hang; the parent's connection goes on. A thread's second MQCONN gives its first
 * connection again. */
static void runFork(void)
{
    MQLONG cc, rc;
    MQHCONN hconn = 0;
    mqi.MQCONN("", &hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQHCONN again = 0;
    mqi.MQCONN("", &again, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_WARNING, MQRC_ALREADY_CONNECTED);
    // Both connects gave one handle, so a single MQDISC at the end is enough.
    CHECK(again == hconn);
    MQOD od = odDefault("Q2");
    MQHOBJ hobj = 0;
    mqi.MQOPEN(hconn, &od, MQOO_OUTPUT | MQOO_INQUIRE, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // Taken before the fork, so that the final check can count one message from the child and one
    // from the parent, whatever earlier runs left on Q2.
    const MQLONG depth = inquireInteger(hconn, hobj, MQIA_CURRENT_Q_DEPTH);

    // Text still in the stdio buffers would be copied by the fork and printed twice, as the
    // child's exit flushes its own copy.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child == 0) {
        alarm(30); /* a child that hangs ends as signalled */
        // The child counts for itself, since an increment of failures there would not reach the
        // parent. At most six can be counted, which fits an exit status.
        int wrong = 0;
        MQMD md = mdDefault();
        MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
        mqi.MQPUT(hconn, hobj, &md, &pmo, 9, "inherited", &cc, &rc);
        // The connection belongs to the parent, so its number means nothing in the child, and the
        // put must not reach the queue.
        wrong += rc != MQRC_HCONN_ERROR;
        MQHCONN own = 0;
        mqi.MQCONN("", &own, &cc, &rc);
        // A plain success: the inherited connection must not make this connect report "already
        // connected".
        wrong += rc != MQRC_NONE;
        mqi.MQPUT(own, hobj, &md, &pmo, 9, "inherited", &cc, &rc);
        // Even with a valid connection of its own, the child may not use the object handle that
        // the parent opened.
        wrong += rc != MQRC_HOBJ_ERROR;
        MQHOBJ out = 0;
        mqi.MQOPEN(own, &od, MQOO_OUTPUT, &out, &cc, &rc);
        wrong += rc != MQRC_NONE;
        md = mdDefault();
        mqi.MQPUT(own, out, &md, &pmo, 5, "child", &cc, &rc);
        wrong += rc != MQRC_NONE;
        mqi.MQDISC(&own, &cc, &rc);
        wrong += rc != MQRC_NONE;
        // exit and not _exit, so that destructors and exit handlers run in the child; a library
        // that waits there for something only the parent has would hang until the alarm.
        exit(wrong);
    }
    int status = -1;
    // If fork failed, child is -1 and waitpid is skipped. status then keeps -1, which does not
    // count as a normal exit, so the check below fails too.
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    MQMD md = mdDefault();
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT);
    mqi.MQPUT(hconn, hobj, &md, &pmo, 6, "parent", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // Two more than before: "child" and "parent". The child's two refused puts would show here had
    // they stored anything.
    CHECK(inquireInteger(hconn, hobj, MQIA_CURRENT_Q_DEPTH) == depth + 2);
    mqi.MQDISC(&hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s TWINFEED_QM\n", argv[0]);
        return 2;
    }
    // Done before the folder is made, so a library that cannot be loaded leaves nothing to remove.
    if (!loadMqi())
        return 1;

    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char folder[] = "/tmp/twinfeed-binding-XXXXXX";
    if (!useTemporaryStore(folder))
        return 1;
    // The store's path must already be in the environment, so that these child processes define
    // the queues where this process will look for them. Q1's small depth of 7 is a value that the
    // first scenario can recognise.
    if (!defineQueue(argv[1], "Q1", "7") || !defineQueue(argv[1], "Q2", "5000") ||
        !defineQueue(argv[1], "Q3", "5000")) {
        fprintf(stderr, "the queues could not be defined with %s\n", argv[1]);
        // Counted as a failure, so that finish still removes the folder and returns 1 although no
        // check has run.
        ++failures;
    } else {
        // The order is part of the test: the next two runs need the message that this one leaves
        // on Q1.
        runScenario();
        runVersion1();
        runCases();
        runUnitOfWork();
        runPassedContext();
        runFork();
    }
    return finish(folder);
}
