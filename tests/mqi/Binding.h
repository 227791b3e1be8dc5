// SPDX-License-Identifier: Apache-2.0
/* What the C MQI programs here share, each acting as a language binding: the MQI's types and the
 * structures they pass (written from the published layouts, not from the queue manager's C++
 * ones), the table of entry points resolved by name, the checks, and the frame of main.
 *
 * A program that passes an older version of a structure, so that reading past it is caught, sets
 * its version before including this file: MQI_MQOD_VERSION (1 or 4), MQI_MQMD_VERSION (1 or 2),
 * MQI_MQPMO_VERSION (1 or 3). Without them each structure is its newest version. */

#ifndef TWINFEED_TESTS_MQI_BINDING_H
#define TWINFEED_TESTS_MQI_BINDING_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifndef MQI_MQOD_VERSION
#define MQI_MQOD_VERSION 4
#endif
#ifndef MQI_MQMD_VERSION
#define MQI_MQMD_VERSION 2
#endif
#ifndef MQI_MQPMO_VERSION
#define MQI_MQPMO_VERSION 3
#endif

typedef int32_t MQLONG;
typedef MQLONG MQHCONN;
typedef MQLONG MQHOBJ;
typedef int64_t MQHMSG;
typedef void* MQPTR;

typedef struct {
    MQPTR VSPtr;
    MQLONG VSOffset;
    MQLONG VSBufSize;
    MQLONG VSLength;
    MQLONG VSCCSID;
} MQCHARV;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG ObjectType;
    char ObjectName[48];
    char ObjectQMgrName[48];
    char DynamicQName[48];
    char AlternateUserId[12];
#if MQI_MQOD_VERSION >= 4
    MQLONG RecsPresent;
    MQLONG KnownDestCount;
    MQLONG UnknownDestCount;
    MQLONG InvalidDestCount;
    MQLONG ObjectRecOffset;
    MQLONG ResponseRecOffset;
    MQPTR ObjectRecPtr;
    MQPTR ResponseRecPtr;
    unsigned char AlternateSecurityId[40];
    char ResolvedQName[48];
    char ResolvedQMgrName[48];
    MQCHARV ObjectString;
    MQCHARV SelectionString;
    MQCHARV ResObjectString;
    MQLONG ResolvedType;
#endif
} MQOD;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Report;
    MQLONG MsgType;
    MQLONG Expiry;
    MQLONG Feedback;
    MQLONG Encoding;
    MQLONG CodedCharSetId;
    char Format[8];
    MQLONG Priority;
    MQLONG Persistence;
    unsigned char MsgId[24];
    unsigned char CorrelId[24];
    MQLONG BackoutCount;
    char ReplyToQ[48];
    char ReplyToQMgr[48];
    char UserIdentifier[12];
    unsigned char AccountingToken[32];
    char ApplIdentityData[32];
    MQLONG PutApplType;
    char PutApplName[28];
    char PutDate[8];
    char PutTime[8];
    char ApplOriginData[4];
#if MQI_MQMD_VERSION >= 2
    unsigned char GroupId[24];
    MQLONG MsgSeqNumber;
    MQLONG Offset;
    MQLONG MsgFlags;
    MQLONG OriginalLength;
#endif
} MQMD;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG WaitInterval;
    MQLONG Signal1;
    MQLONG Signal2;
    char ResolvedQName[48];
    MQLONG MatchOptions;
    char GroupStatus;
    char SegmentStatus;
    char Segmentation;
    char Reserved1;
    unsigned char MsgToken[16];
    MQLONG ReturnedLength;
    MQLONG Reserved2;
    MQHMSG MsgHandle;
} MQGMO;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Timeout;
    MQHOBJ Context;
    MQLONG KnownDestCount;
    MQLONG UnknownDestCount;
    MQLONG InvalidDestCount;
    char ResolvedQName[48];
    char ResolvedQMgrName[48];
#if MQI_MQPMO_VERSION >= 3
    MQLONG RecsPresent;
    MQLONG PutMsgRecFields;
    MQLONG PutMsgRecOffset;
    MQLONG ResponseRecOffset;
    MQPTR PutMsgRecPtr;
    MQPTR ResponseRecPtr;
    MQHMSG OriginalMsgHandle;
    MQHMSG NewMsgHandle;
    MQLONG Action;
    MQLONG PubLevel;
#endif
} MQPMO;

/* The published lengths (64-bit) and the offsets that the versions begin at. */
_Static_assert(sizeof(void*) == 8, "the lengths below are the 64-bit ones");
#if MQI_MQOD_VERSION >= 4
_Static_assert(offsetof(MQOD, RecsPresent) == 168, "MQOD v1");
_Static_assert(offsetof(MQOD, AlternateSecurityId) == 208, "MQOD v2");
_Static_assert(offsetof(MQOD, ObjectString) == 344, "MQOD v3");
_Static_assert(sizeof(MQOD) == 424, "MQOD v4");
#else
_Static_assert(sizeof(MQOD) == 168, "MQOD v1");
#endif
#if MQI_MQMD_VERSION >= 2
_Static_assert(offsetof(MQMD, GroupId) == 324, "MQMD v1");
_Static_assert(sizeof(MQMD) == 364, "MQMD v2");
#else
_Static_assert(sizeof(MQMD) == 324, "MQMD v1");
#endif
_Static_assert(offsetof(MQGMO, MatchOptions) == 72, "MQGMO v1");
_Static_assert(offsetof(MQGMO, MsgToken) == 80, "MQGMO v2");
_Static_assert(offsetof(MQGMO, Reserved2) == 100, "MQGMO v3");
_Static_assert(sizeof(MQGMO) == 112, "MQGMO v4");
#if MQI_MQPMO_VERSION >= 3
_Static_assert(offsetof(MQPMO, RecsPresent) == 128, "MQPMO v1");
_Static_assert(offsetof(MQPMO, OriginalMsgHandle) == 160, "MQPMO v2");
_Static_assert(sizeof(MQPMO) == 184, "MQPMO v3");
#else
_Static_assert(sizeof(MQPMO) == 128, "MQPMO v1");
#endif

/* The completion codes, and the reason of a call that succeeds. */
enum { MQCC_OK = 0, MQCC_WARNING = 1, MQCC_FAILED = 2, MQRC_NONE = 0 };

/* The entry points, resolved by name as a binding resolves them; the structures that only some
 * programs define are passed as void*. The table is static: each program fills its own, with the
 * structure versions that it chose. */
struct MqiEntryPoints {
    void (*MQCONN)(char*, MQHCONN*, MQLONG*, MQLONG*);
    void (*MQCONNX)(char*, void*, MQHCONN*, MQLONG*, MQLONG*);
    void (*MQDISC)(MQHCONN*, MQLONG*, MQLONG*);
    void (*MQOPEN)(MQHCONN, MQOD*, MQLONG, MQHOBJ*, MQLONG*, MQLONG*);
    void (*MQCLOSE)(MQHCONN, MQHOBJ*, MQLONG, MQLONG*, MQLONG*);
    void (*MQGET)(MQHCONN, MQHOBJ, MQMD*, MQGMO*, MQLONG, void*, MQLONG*, MQLONG*, MQLONG*);
    void (*MQPUT)(MQHCONN, MQHOBJ, MQMD*, MQPMO*, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQPUT1)(MQHCONN, MQOD*, MQMD*, MQPMO*, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQINQ)(MQHCONN, MQHOBJ, MQLONG, MQLONG*, MQLONG, MQLONG*, MQLONG, char*, MQLONG*,
                  MQLONG*);
    void (*MQSET)(MQHCONN, MQHOBJ, MQLONG, MQLONG*, MQLONG, MQLONG*, MQLONG, char*, MQLONG*,
                  MQLONG*);
    void (*MQBEGIN)(MQHCONN, void*, MQLONG*, MQLONG*);
    void (*MQCMIT)(MQHCONN, MQLONG*, MQLONG*);
    void (*MQBACK)(MQHCONN, MQLONG*, MQLONG*);
    void (*MQSTAT)(MQHCONN, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQCB)(MQHCONN, MQLONG, void*, MQHOBJ, void*, void*, MQLONG*, MQLONG*);
    void (*MQCTL)(MQHCONN, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQSUB)(MQHCONN, void*, MQHOBJ*, MQHOBJ*, MQLONG*, MQLONG*);
    void (*MQSUBRQ)(MQHCONN, MQHOBJ, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQCRTMH)(MQHCONN, void*, MQHMSG*, MQLONG*, MQLONG*);
    void (*MQDLTMH)(MQHCONN, MQHMSG*, void*, MQLONG*, MQLONG*);
    void (*MQSETMP)(MQHCONN, MQHMSG, void*, void*, void*, MQLONG, MQLONG, void*, MQLONG*, MQLONG*);
    void (*MQINQMP)(MQHCONN, MQHMSG, void*, void*, void*, MQLONG*, MQLONG, void*, MQLONG*, MQLONG*,
                    MQLONG*);
    void (*MQDLTMP)(MQHCONN, MQHMSG, void*, void*, MQLONG*, MQLONG*);
};
static struct MqiEntryPoints mqi;

static const char* const kEntryPoints[] = {
    "MQCONN", "MQCONNX", "MQDISC",  "MQOPEN",  "MQCLOSE", "MQGET",   "MQPUT",  "MQPUT1",
    "MQINQ",  "MQSET",   "MQBEGIN", "MQCMIT",  "MQBACK",  "MQSTAT",  "MQCB",   "MQCTL",
    "MQSUB",  "MQSUBRQ", "MQCRTMH", "MQDLTMH", "MQSETMP", "MQINQMP", "MQDLTMP"};
_Static_assert(sizeof kEntryPoints / sizeof *kEntryPoints == sizeof mqi / sizeof(void (*)(void)),
               "one name for each entry point");

/* The checks that failed so far; main's exit status. */
extern int failures;

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);          \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

#define CHECK_RESULT(cc, rc, expectedCc, expectedRc)                                               \
    do {                                                                                           \
        if ((cc) != (expectedCc) || (rc) != (expectedRc)) {                                        \
            fprintf(stderr, "%s:%d: CC %d reason %d, expected CC %d reason %d\n", __FILE__,        \
                    __LINE__, (int)(cc), (int)(rc), (int)(expectedCc), (int)(expectedRc));         \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* Resolves every entry point of the table from libmqm_r.so; 0, said on stderr, if one is
 * missing. */
int loadEntryPoints(void (**slots)(void), const char* const* names, size_t count);

static inline int loadMqi(void)
{
    return loadEntryPoints((void (**)(void)) & mqi, kEntryPoints,
                           sizeof kEntryPoints / sizeof *kEntryPoints);
}

/* Runs a program (argv[0] is its path) to its end: 1 if it exited with 0. */
int runProgram(char* const argv[]);

/* Makes folder (a mkdtemp template) and the queue manager's store in it the one that this process
 * and the programs it runs use; 0, said on stderr, if it could not be made. */
int useTemporaryStore(char* folder);

/* Removes the folder, says how the checks went and gives main's exit status. */
int finish(const char* folder);

#endif
