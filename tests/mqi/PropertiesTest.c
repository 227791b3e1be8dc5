// SPDX-License-Identifier: Apache-2.0
/* Message handles and properties as an MQI program uses them, with structure definitions of its
 * own (written from the published layouts): every property type set and read back through a put
 * and a get, the type conversions, names with wildcards and the property cursor, the refusals,
 * the get options for properties, copies that pass context, and properties read by another
 * process than the one that put them.
 *
 * usage: mqi_properties_test TWINFEED_QM  (the path of twinfeed-qm, to define the queues) */

#define _GNU_SOURCE
/* MQOD and MQMD as version 1, no longer than a version-1 caller's. */
#define MQI_MQOD_VERSION 1
#define MQI_MQMD_VERSION 1
#include "Binding.h"

#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// One layout serves three option structures, since each is an identifier, a version and an options
// word, 12 bytes in all. Their StrucId values tell them apart, so a variable must start from the
// constant of its own type: kCmho, kDmho or kDmpo.
typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
} MQCMHO, MQDMHO, MQDMPO;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG ValueEncoding;
    MQLONG ValueCCSID;
} MQSMPO;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG RequestedEncoding;
    MQLONG RequestedCCSID;
    MQLONG ReturnedEncoding;
    MQLONG ReturnedCCSID;
    // Brings the fields before ReturnedName to eight words, 32 bytes, so that the pointer which
    // begins the MQCHARV is aligned without padding from the compiler.
    MQLONG Reserved1;
    MQCHARV ReturnedName;
    char TypeString[8];
} MQIMPO;

typedef struct {
    char StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Support;
    MQLONG Context;
    MQLONG CopyOptions;
} MQPD;

// The library reads these structures by offset, so a field added, dropped or padded here would
// shift the ones after it without any message at run time. The sums are 3, 5 and 6 words of 4
// bytes: 12, 20 and 24.
_Static_assert(sizeof(MQCMHO) == 12 && sizeof(MQSMPO) == 20 && sizeof(MQPD) == 24, "lengths");
// 32 bytes of words, 24 of MQCHARV (an 8-byte pointer and four words) and 8 of TypeString make 64.
// With 4-byte pointers the sum differs and the build stops here.
_Static_assert(sizeof(MQIMPO) == 64 && offsetof(MQIMPO, ReturnedName) == 32, "MQIMPO");

enum {
    MQOO_INPUT_SHARED = 2,
    MQOO_BROWSE = 8,
    MQOO_OUTPUT = 16,
    MQOO_SAVE_ALL_CONTEXT = 128,
    MQOO_PASS_ALL_CONTEXT = 512,
    MQOT_Q = 1,
    MQGMO_SYNCPOINT = 2,
    MQGMO_NO_SYNCPOINT = 4,
    MQGMO_BROWSE_FIRST = 16,
    MQGMO_PROPERTIES_FORCE_MQRFH2 = 0x2000000,
    MQGMO_NO_PROPERTIES = 0x4000000,
    MQGMO_PROPERTIES_IN_HANDLE = 0x8000000,
    MQPMO_SYNCPOINT = 2,
    MQPMO_NO_SYNCPOINT = 4,
    MQPMO_PASS_ALL_CONTEXT = 512,
    // Describes the numbers of a little-endian host. The tables below hold the host's own numbers
    // and pass them under this encoding, so on a big-endian machine the value would have to
    // change.
    MQENC_NATIVE = 546,
    MQENC_BIG_ENDIAN = 273, /* normal integers and IEEE floats */
    MQCCSI_APPL = -3,
    MQCMHO_VALIDATE = 2,
    MQCMHO_NO_VALIDATION = 1,
    MQSMPO_SET_FIRST = 0,
    MQSMPO_SET_PROP_UNDER_CURSOR = 1,
    MQSMPO_SET_PROP_AFTER_CURSOR = 2,
    MQIMPO_CONVERT_TYPE = 2,
    MQIMPO_QUERY_LENGTH = 4,
    MQIMPO_INQ_NEXT = 8,
    MQIMPO_INQ_PROP_UNDER_CURSOR = 16,
    MQDMPO_DEL_PROP_UNDER_CURSOR = 1,
    MQPD_SUPPORT_OPTIONAL = 1,
    MQPD_USER_CONTEXT = 1,
    MQCOPY_DEFAULT = 22,
    MQTYPE_AS_SET = 0,
    MQTYPE_NULL = 2,
    MQTYPE_BOOLEAN = 4,
    MQTYPE_BYTE_STRING = 8,
    MQTYPE_INT8 = 16,
    MQTYPE_INT16 = 32,
    MQTYPE_INT32 = 64,
    MQTYPE_INT64 = 128,
    MQTYPE_FLOAT32 = 256,
    MQTYPE_FLOAT64 = 512,
    MQTYPE_STRING = 1024,
    MQVL_NULL_TERMINATED = -1,
};

enum {
    MQRC_BUFFER_LENGTH_ERROR = 2005,
    MQRC_OPTIONS_ERROR = 2046,
    MQRC_NO_MSG_AVAILABLE = 2033,
    MQRC_FUNCTION_NOT_SUPPORTED = 2298,
    MQRC_PROPERTY_NAME_ERROR = 2442,
    MQRC_HMSG_ERROR = 2460,
    MQRC_CMHO_ERROR = 2461,
    MQRC_DMHO_ERROR = 2462,
    MQRC_SMPO_ERROR = 2463,
    MQRC_IMPO_ERROR = 2464,
    MQRC_PROPERTY_NAME_TOO_BIG = 2465,
    MQRC_PROP_VALUE_NOT_CONVERTED = 2466,
    MQRC_PROPERTY_VALUE_TOO_BIG = 2469,
    MQRC_PROP_CONV_NOT_SUPPORTED = 2470,
    MQRC_PROPERTY_NOT_AVAILABLE = 2471,
    MQRC_PROP_NUMBER_FORMAT_ERROR = 2472,
    MQRC_PROPERTY_TYPE_ERROR = 2473,
    MQRC_DMPO_ERROR = 2481,
    MQRC_PD_ERROR = 2482,
    MQRC_MIXED_CONTENT_NOT_ALLOWED = 2498,
    MQRC_PROPERTY_NAME_LENGTH_ERR = 2513,
};

// The name is copied without its terminator and the rest of ObjectName stays zero from the memset.
// It has to fit the field, as nothing here cuts it.
static MQOD odDefault(const char* name)
{
    MQOD od;
    memset(&od, 0, sizeof od);
    memcpy(od.StrucId, "OD  ", 4);
    od.Version = 1;
    od.ObjectType = MQOT_Q;
    memcpy(od.ObjectName, name, strlen(name));
    return od;
}

// A fresh descriptor for one call. MsgId and CorrelId stay zero, which in the MQI selects no
// particular message, so a get with it takes the next one on the queue. A descriptor used again
// would carry the identifiers that the previous call returned.
static MQMD mdDefault(void)
{
    MQMD md;
    memset(&md, 0, sizeof md);
    memcpy(md.StrucId, "MD  ", 4);
    md.Version = 1;
    md.MsgType = 8;
    md.Expiry = -1;
    md.Encoding = MQENC_NATIVE;
    md.Priority = -1;
    md.Persistence = 2;
    return md;
}

// Version 4 is the one that has MsgHandle; under a lower version the library would not look at the
// handle. An hmsg of 0 means that the caller gives none.
static MQGMO gmoDefault(MQLONG options, MQHMSG hmsg)
{
    MQGMO gmo;
    memset(&gmo, 0, sizeof gmo);
    memcpy(gmo.StrucId, "GMO ", 4);
    gmo.Version = 4;
    gmo.Options = options;
    gmo.MatchOptions = 3;
    // These are one-character fields whose default is a blank, so the zeros of the memset will not
    // do for them.
    gmo.GroupStatus = gmo.SegmentStatus = gmo.Segmentation = gmo.Reserved1 = ' ';
    gmo.MsgHandle = hmsg;
    return gmo;
}

// Version 3 is the one that has the message handles. NewMsgHandle and Context stay zero until a
// caller fills them in, as runTypes does with the first and runGetsAndCopies with the second.
static MQPMO pmoDefault(MQLONG options, MQHMSG original)
{
    MQPMO pmo;
    memset(&pmo, 0, sizeof pmo);
    memcpy(pmo.StrucId, "PMO ", 4);
    pmo.Version = 3;
    pmo.Options = options;
    pmo.Timeout = -1;
    pmo.PubLevel = 9;
    pmo.OriginalMsgHandle = original;
    return pmo;
}

// Starting values, to be copied before an option or identifier is changed. deleteHandle passes
// kDmho itself with its const cast away; the other uses work on a copy.
static const MQCMHO kCmho = {{'C', 'M', 'H', 'O'}, 1, 0};
static const MQDMHO kDmho = {{'D', 'M', 'H', 'O'}, 1, 0};
static const MQSMPO kSmpo = {{'S', 'M', 'P', 'O'}, 1, MQSMPO_SET_FIRST, MQENC_NATIVE, MQCCSI_APPL};
static const MQDMPO kDmpo = {{'D', 'M', 'P', 'O'}, 1, 0};
// Context is 0 here, so a property set with this descriptor belongs to no message context.
static const MQPD kPd = {{'P', 'D', ' ', ' '}, 1, 0, MQPD_SUPPORT_OPTIONAL, 0, MQCOPY_DEFAULT};

/* The inquire options with a name buffer, as a C program gives them. */
static char g_returnedName[64];
// Every MQIMPO made here points at the one buffer g_returnedName, so the next inquiry overwrites
// the name of the last. Read the name before inquiring again, and take its length from VSLength
// instead of looking for a terminator.
static MQIMPO impoWith(MQLONG options)
{
    MQIMPO impo;
    memset(&impo, 0, sizeof impo);
    memcpy(impo.StrucId, "IMPO", 4);
    impo.Version = 1;
    impo.Options = options;
    impo.RequestedEncoding = MQENC_NATIVE;
    impo.RequestedCCSID = MQCCSI_APPL;
    impo.ReturnedName.VSPtr = g_returnedName;
    impo.ReturnedName.VSBufSize = sizeof g_returnedName;
    impo.ReturnedName.VSCCSID = MQCCSI_APPL;
    return impo;
}

// The result points at the caller's text and copies nothing, so the text has to outlive the call
// that uses it. The length is explicit: an empty string goes out as a name of length 0, which is
// what NameEmpty relies on.
static MQCHARV nameOf(const char* name)
{
    MQCHARV charv = {(void*)name, 0, 0, (MQLONG)strlen(name), MQCCSI_APPL};
    return charv;
}

// The connection that the helpers below use. runAnotherProcess makes it in this process and main
// ends it, so the other run functions can work only after that one. The forked child fills its own
// copy.
static MQHCONN g_hconn;

// Options of 0 ask for the default validation of names. A failure is reported here, and the caller
// then goes on with whatever handle came back.
static MQHMSG createHandle(MQLONG options)
{
    MQCMHO cmho = kCmho;
    cmho.Options = options;
    MQHMSG hmsg = 0;
    MQLONG cc, rc;
    mqi.MQCRTMH(g_hconn, &cmho, &hmsg, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    return hmsg;
}

// Takes the handle by address because a successful delete replaces it with -1. runRefusal reads
// that value to tell whether a handle is left to delete, and a caller that still needs the old
// value must copy it first.
static void deleteHandle(MQHMSG* hmsg)
{
    MQLONG cc, rc;
    mqi.MQDLTMH(g_hconn, hmsg, (void*)&kDmho, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    CHECK(*hmsg == -1);
}

// Returns the reason so that the caller decides what is right. With MQSMPO_SET_FIRST a name that
// the handle already has gets the new value and type in its old place, and a new name goes to the
// end.
static MQLONG setProperty(MQHMSG hmsg, const char* name, MQLONG type, const void* value,
                          MQLONG length)
{
    MQSMPO smpo = kSmpo;
    MQPD pd = kPd;
    MQCHARV charv = nameOf(name);
    MQLONG cc, rc;
    mqi.MQSETMP(g_hconn, hmsg, &smpo, &charv, &pd, type, length, (void*)value, &cc, &rc);
    return rc;
}

// The length leaves out the terminator, so the NUL does not become part of the property and later
// comparisons count the visible characters alone.
static void setText(MQHMSG hmsg, const char* name, const char* value)
{
    CHECK(setProperty(hmsg, name, MQTYPE_STRING, value, (MQLONG)strlen(value)) == MQRC_NONE);
}

/* MQINQMP of a name as set (options may add CONVERT_TYPE etc.): the reason, the type, the value
 * into value (size bytes) and its length into length. */
static MQLONG inquire(MQHMSG hmsg, MQIMPO* impo, const char* name, MQLONG* type, void* value,
                      MQLONG size, MQLONG* length)
{
    MQCHARV charv = nameOf(name);
    MQPD pd = kPd;
    MQLONG cc, rc;
    // type is read and written: it goes in as the type wanted and comes back as the type
    // delivered. A caller that inquires about a property of another type must first set it back to
    // MQTYPE_AS_SET, or it asks for the previous type.
    mqi.MQINQMP(g_hconn, hmsg, impo, &charv, &pd, type, size, value, length, &cc, &rc);
    // Ties the completion code to the reason, so callers need to compare the reason alone. The two
    // reasons that still deliver a value come with a warning; any other reason, such as 2471 for a
    // missing property, must come with a failure.
    CHECK(cc == (rc == MQRC_NONE ? MQCC_OK
                 : rc == MQRC_PROPERTY_VALUE_TOO_BIG || rc == MQRC_PROP_VALUE_NOT_CONVERTED
                     ? MQCC_WARNING
                     : MQCC_FAILED));
    return rc;
}

/* The names that the pattern finds, in order, each followed by a blank. */
static void namesOf(MQHMSG hmsg, const char* pattern, char* names, size_t size)
{
    names[0] = '\0';
    MQIMPO impo = impoWith(0);
    // Twenty is a limit against a walk that does not end; the longest list expected in this
    // program has eleven names. The normal way out is the reason for no further match.
    for (int i = 0; i < 20; ++i) {
        MQLONG type = MQTYPE_AS_SET, length = 0;
        // The values are thrown away but must fit: a longer one would return a warning, end the
        // walk early and fail the check below. The longest here has 20 bytes.
        char value[64];
        MQLONG rc = inquire(hmsg, &impo, pattern, &type, value, sizeof value, &length);
        if (rc != MQRC_NONE) {
            CHECK(rc == MQRC_PROPERTY_NOT_AVAILABLE);
            return;
        }
        // VSLength says how much of the shared buffer belongs to this name. After "a.one" a
        // following "b" counts one character, whatever is left behind it.
        strncat(names, g_returnedName, (size_t)impo.ReturnedName.VSLength);
        strncat(names, " ", size - strlen(names) - 1);
        // The first inquiry runs with no options and so starts at the first match, wherever an
        // earlier inquiry left the cursor. From here on each one continues behind the property
        // just returned.
        impo.Options = MQIMPO_INQ_NEXT;
    }
}

static MQHOBJ openQueue(const char* name, MQLONG options)
{
    MQOD od = odDefault(name);
    MQHOBJ hobj = 0;
    MQLONG cc, rc;
    mqi.MQOPEN(g_hconn, &od, options, &hobj, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    return hobj;
}

// pmo comes from the caller because its options, handles and context are what the tests vary. The
// descriptor is new for each put, so nothing returned by one put reaches the next.
static void putWith(MQHOBJ hobj, MQPMO* pmo, const char* text)
{
    MQMD md = mdDefault();
    MQLONG cc, rc;
    mqi.MQPUT(g_hconn, hobj, &md, pmo, (MQLONG)strlen(text), (void*)text, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
}

// Returns the reason unchecked, since an empty queue is an expected answer in some places. No wait
// is asked for, so that answer comes at once. The descriptor and the data are dropped: callers
// look at the reason and at what reached hmsg.
static MQLONG getWith(MQHOBJ hobj, MQLONG options, MQHMSG hmsg)
{
    MQMD md = mdDefault();
    MQGMO gmo = gmoDefault(options, hmsg);
    char buffer[64];
    MQLONG length = 0, cc, rc;
    mqi.MQGET(g_hconn, hobj, &md, &gmo, sizeof buffer, buffer, &length, &cc, &rc);
    return rc;
}

/* Every type, set, put, got and read back as it was set. */
static const struct {
    const char* name;
    MQLONG type;
    // The numbers are compound literals, which at file scope live as long as the program, so their
    // addresses can stand in a constant table.
    const void* value;
    // The length both given and expected back. The byte string has a leading zero and a trailing
    // blank, and the text ends in a blank, so a copy that stops at a NUL or trims blanks shows up
    // as a wrong length.
    MQLONG length;
} kTypes[] = {
    {"flag", MQTYPE_BOOLEAN, &(MQLONG){1}, 4},
    {"bytes", MQTYPE_BYTE_STRING, "\0\1\377 ", 4},
    {"i8", MQTYPE_INT8, &(int8_t){-5}, 1},
    {"i16", MQTYPE_INT16, &(int16_t){-300}, 2},
    {"i32", MQTYPE_INT32, &(int32_t){70000}, 4},
    {"i64", MQTYPE_INT64, &(int64_t){-5000000000}, 8},
    {"f32", MQTYPE_FLOAT32, &(float){1.5f}, 4},
    {"f64", MQTYPE_FLOAT64, &(double){-2.25}, 8},
    {"text", MQTYPE_STRING, "h\351llo ", 6},
    {"nothing", MQTYPE_NULL, NULL, 0},
    {"Root.MQMD.Format", MQTYPE_STRING, "MQSTR", 5},
};
enum { kTypeCount = sizeof kTypes / sizeof *kTypes };

// Compares a handle with all of kTypes by name, so it can be run on any handle that should hold
// the same properties. where goes into the message and tells at which stage a property was lost or
// changed.
static void checkAllTypes(MQHMSG hmsg, const char* where)
{
    for (int i = 0; i < kTypeCount; ++i) {
        MQIMPO impo = impoWith(0);
        // Length starts at -1, which no row expects, so a call that leaves it unset is not taken
        // for the empty null property.
        MQLONG type = MQTYPE_AS_SET, length = -1;
        unsigned char value[16];
        MQLONG rc = inquire(hmsg, &impo, kTypes[i].name, &type, value, sizeof value, &length);
        // The bytes are compared last, once the length is known to be right, and not at all for
        // length 0, because the null row has no value to point to.
        if (rc != MQRC_NONE || type != kTypes[i].type || length != kTypes[i].length ||
            (length > 0 && memcmp(value, kTypes[i].value, (size_t)length) != 0)) {
            fprintf(stderr, "%s: %s: reason %d type %d length %d\n", where, kTypes[i].name, (int)rc,
                    (int)type, (int)length);
            ++failures;
        }
    }
}

// Follows one set of properties through each place that can hold it: the handle where they were
// set, the new handle of the put, a browse and a destructive get. The same check at each stage
// narrows a failure down to the step before it.
static void runTypes(void)
{
    MQHMSG original = createHandle(MQCMHO_VALIDATE);
    for (int i = 0; i < kTypeCount; ++i)
        CHECK(setProperty(original, kTypes[i].name, kTypes[i].type, kTypes[i].value,
                          kTypes[i].length) == MQRC_NONE);
    checkAllTypes(original, "set");
    /* A string up to its NUL, set again in the place it had. */
    CHECK(setProperty(original, "text", MQTYPE_STRING, "h\351llo ", MQVL_NULL_TERMINATED) ==
          MQRC_NONE);

    MQHOBJ q1 = openQueue("Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    MQHMSG fresh = createHandle(MQCMHO_VALIDATE);
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT, original);
    // The put fills this second handle with the properties that the message was sent with, so it
    // must show the same set as the original although nothing was set in it directly.
    pmo.NewMsgHandle = fresh;
    putWith(q1, &pmo, "typed");
    checkAllTypes(fresh, "new message handle");

    MQHMSG got = createHandle(MQCMHO_VALIDATE);
    // Browsing leaves the message on the queue for the get that follows. Both use the same handle,
    // and the second must replace what the first put there.
    CHECK(getWith(q1, MQGMO_BROWSE_FIRST | MQGMO_PROPERTIES_IN_HANDLE, got) == MQRC_NONE);
    checkAllTypes(got, "browsed");
    CHECK(getWith(q1, MQGMO_NO_SYNCPOINT | MQGMO_PROPERTIES_IN_HANDLE, got) == MQRC_NONE);
    checkAllTypes(got, "got");
    char names[256];
    namesOf(got, "%", names, sizeof names);
    // The exact list shows more than the check by name can: the order is that of setting, text
    // kept its place when set again, and filling the handle twice left no property doubled.
    CHECK(strcmp(names, "flag bytes i8 i16 i32 i64 f32 f64 text nothing Root.MQMD.Format ") == 0);

    /* Numbers in the big-endian encoding, both ways. */
    MQSMPO smpo = kSmpo;
    smpo.ValueEncoding = MQENC_BIG_ENDIAN;
    MQPD pd = kPd;
    MQCHARV charv = nameOf("big");
    MQLONG cc, rc;
    // The four bytes 00 00 01 02 are 1 * 256 + 2 = 258 with the high byte first. Read back in the
    // native encoding, the same property must come out as the host's 258.
    mqi.MQSETMP(g_hconn, got, &smpo, &charv, &pd, MQTYPE_INT32, 4, "\0\0\1\2", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQIMPO impo = impoWith(0);
    MQLONG type = MQTYPE_AS_SET, length = 0;
    int32_t number = 0;
    CHECK(inquire(got, &impo, "big", &type, &number, 4, &length) == MQRC_NONE && number == 258);
    impo.RequestedEncoding = MQENC_BIG_ENDIAN;
    double big = 0;
    unsigned char bytes[8];
    // Still MQTYPE_INT32 from the inquiry about big. Left so, it would ask for the double as an
    // integer.
    type = MQTYPE_AS_SET;
    CHECK(inquire(got, &impo, "f64", &type, bytes, 8, &length) == MQRC_NONE);
    // Turns the high-byte-first double round by hand: the first byte received becomes the last of
    // big, which gives -2.25 on a little-endian host.
    for (int i = 0; i < 8; ++i)
        ((unsigned char*)&big)[i] = bytes[7 - i];
    CHECK(big == -2.25 && impo.ReturnedEncoding == MQENC_BIG_ENDIAN);

    deleteHandle(&original);
    deleteHandle(&fresh);
    deleteHandle(&got);
    mqi.MQCLOSE(g_hconn, &q1, 0, &cc, &rc);
}

/* MQIMPO_CONVERT_TYPE: the property set with one type, asked for in another. */
static const struct {
    const char* what;
    MQLONG type;
    const void* value;
    MQLONG length;
    // The type asked for. It goes into the same variable that the call answers in, so it is kept
    // apart from returnedType.
    MQLONG requested;
    MQLONG options;
    MQLONG reason;
    // 0 means that the call failed and left nothing to compare. It differs from requested when a
    // value does not fit: 300 is beyond an int8, so it comes back as the int64 it was set as, with
    // a warning.
    MQLONG returnedType;
    // NULL with a returnedType means that the value buffer must stay untouched, as for a null
    // property or a query for the length alone.
    const void* returned;
    MQLONG returnedLength;
} kConversions[] = {
    {"boolean to string", MQTYPE_BOOLEAN, &(MQLONG){1}, 4, MQTYPE_STRING, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_STRING, "TRUE", 4},
    {"boolean to int32", MQTYPE_BOOLEAN, &(MQLONG){0}, 4, MQTYPE_INT32, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_INT32, &(int32_t){0}, 4},
    {"int8 to int64", MQTYPE_INT8, &(int8_t){-5}, 1, MQTYPE_INT64, MQIMPO_CONVERT_TYPE, MQRC_NONE,
     MQTYPE_INT64, &(int64_t){-5}, 8},
    {"int64 too big for int8", MQTYPE_INT64, &(int64_t){300}, 8, MQTYPE_INT8, MQIMPO_CONVERT_TYPE,
     MQRC_PROP_VALUE_NOT_CONVERTED, MQTYPE_INT64, &(int64_t){300}, 8},
    {"int32 to string", MQTYPE_INT32, &(int32_t){-42}, 4, MQTYPE_STRING, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_STRING, "-42", 3},
    {"int16 to boolean", MQTYPE_INT16, &(int16_t){7}, 2, MQTYPE_BOOLEAN, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_BOOLEAN, &(MQLONG){1}, 4},
    {"int16 to float64", MQTYPE_INT16, &(int16_t){7}, 2, MQTYPE_FLOAT64, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_FLOAT64, &(double){7.0}, 8},
    {"float64 to string", MQTYPE_FLOAT64, &(double){2.5}, 8, MQTYPE_STRING, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_STRING, "2.5", 3},
    {"float64 to int32, truncated", MQTYPE_FLOAT64, &(double){-3.75}, 8, MQTYPE_INT32,
     MQIMPO_CONVERT_TYPE, MQRC_NONE, MQTYPE_INT32, &(int32_t){-3}, 4},
    {"float32 to float64", MQTYPE_FLOAT32, &(float){0.5f}, 4, MQTYPE_FLOAT64, MQIMPO_CONVERT_TYPE,
     MQRC_NONE, MQTYPE_FLOAT64, &(double){0.5}, 8},
    {"float64 too big for float32", MQTYPE_FLOAT64, &(double){1e300}, 8, MQTYPE_FLOAT32,
     MQIMPO_CONVERT_TYPE, MQRC_PROP_VALUE_NOT_CONVERTED, MQTYPE_FLOAT64, &(double){1e300}, 8},
    {"string to int16", MQTYPE_STRING, "123", 3, MQTYPE_INT16, MQIMPO_CONVERT_TYPE, MQRC_NONE,
     MQTYPE_INT16, &(int16_t){123}, 2},
    {"string to boolean", MQTYPE_STRING, "true", 4, MQTYPE_BOOLEAN, MQIMPO_CONVERT_TYPE, MQRC_NONE,
     MQTYPE_BOOLEAN, &(MQLONG){1}, 4},
    {"string to float64", MQTYPE_STRING, "1e3", 3, MQTYPE_FLOAT64, MQIMPO_CONVERT_TYPE, MQRC_NONE,
     MQTYPE_FLOAT64, &(double){1000}, 8},
    {"string that is no number", MQTYPE_STRING, "12x", 3, MQTYPE_INT32, MQIMPO_CONVERT_TYPE,
     MQRC_PROP_NUMBER_FORMAT_ERROR, 0, NULL, 0},
    {"byte string to string", MQTYPE_BYTE_STRING, "ab", 2, MQTYPE_STRING, MQIMPO_CONVERT_TYPE,
     MQRC_PROP_CONV_NOT_SUPPORTED, 0, NULL, 0},
    {"another type without the option", MQTYPE_STRING, "5", 1, MQTYPE_INT32, 0,
     MQRC_PROP_CONV_NOT_SUPPORTED, 0, NULL, 0},
    {"null in any type", MQTYPE_NULL, NULL, 0, MQTYPE_INT32, MQIMPO_CONVERT_TYPE, MQRC_NONE,
     MQTYPE_NULL, NULL, 0},
    {"the length alone", MQTYPE_INT64, &(int64_t){9}, 8, MQTYPE_STRING,
     MQIMPO_CONVERT_TYPE | MQIMPO_QUERY_LENGTH, MQRC_NONE, MQTYPE_STRING, NULL, 1},
};

// Uses one handle and one name for all rows. Each set replaces the value and the type that the row
// before left in p, so rows need no cleaning up and their order does not matter.
static void runConversions(void)
{
    MQHMSG hmsg = createHandle(MQCMHO_VALIDATE);
    for (size_t i = 0; i < sizeof kConversions / sizeof *kConversions; ++i) {
        CHECK(setProperty(hmsg, "p", kConversions[i].type, kConversions[i].value,
                          kConversions[i].length) == MQRC_NONE);
        MQIMPO impo = impoWith(kConversions[i].options);
        MQLONG type = kConversions[i].requested, length = -1;
        unsigned char value[16];
        // The filler shows whether the call wrote a value. Asked for the length alone, the int64 9
        // as a string must report length 1 and leave the first byte at 0xEE.
        memset(value, 0xEE, sizeof value);
        MQLONG rc = inquire(hmsg, &impo, "p", &type, value, sizeof value, &length);
        int right = rc == kConversions[i].reason;
        // A row that expects a failure has been settled by its reason alone; type, length and
        // value are looked at where something was returned.
        if (right && kConversions[i].returnedType)
            right = type == kConversions[i].returnedType &&
                    length == kConversions[i].returnedLength &&
                    (kConversions[i].returned
                         ? memcmp(value, kConversions[i].returned, (size_t)length) == 0
                         : value[0] == 0xEE);
        if (!right) {
            fprintf(stderr, "conversion %s: reason %d type %d length %d\n", kConversions[i].what,
                    (int)rc, (int)type, (int)length);
            ++failures;
        }
    }
    deleteHandle(&hmsg);
}

/* Names with wildcards, the cursor, a value or name cut to its buffer. */
static void runCursor(void)
{
    // The order of the next five sets matters, because the lists of names below follow it. It
    // places b between the two a names and gives the last two a folder prefix.
    MQHMSG hmsg = createHandle(MQCMHO_VALIDATE);
    setText(hmsg, "a.one", "1");
    setText(hmsg, "b", "2");
    setText(hmsg, "a.two", "3");
    setText(hmsg, "usr.c", "4");
    setText(hmsg, "mq_usr.x", "5");
    char names[256];
    namesOf(hmsg, "a.%", names, sizeof names);
    CHECK(strcmp(names, "a.one a.two ") == 0);
    // The prefix usr. stands for the default folder, so the pattern finds a.one and b too although
    // they were set without it, and usr.c comes back as plain c. A name in mq_usr is no match.
    namesOf(hmsg, "usr.%", names, sizeof names);
    CHECK(strcmp(names, "a.one b a.two c ") == 0);
    namesOf(hmsg, "%", names, sizeof names);
    CHECK(strcmp(names, "a.one b a.two c mq_usr.x ") == 0);
    namesOf(hmsg, "usr.c", names, sizeof names);
    CHECK(strcmp(names, "c ") == 0);
    namesOf(hmsg, "c%", names, sizeof names);
    CHECK(strcmp(names, "c ") == 0);

    /* INQ_NEXT with another name begins again. */
    MQIMPO impo = impoWith(0);
    MQLONG type = MQTYPE_AS_SET, length = 0;
    char value[64];
    // Leaves the cursor on a.one. If the next inquiry went on from there in spite of its new
    // pattern, it would return b instead of a.one.
    CHECK(inquire(hmsg, &impo, "a.%", &type, value, sizeof value, &length) == MQRC_NONE);
    impo.Options = MQIMPO_INQ_NEXT;
    CHECK(inquire(hmsg, &impo, "%", &type, value, sizeof value, &length) == MQRC_NONE &&
          memcmp(g_returnedName, "a.one", 5) == 0);

    /* A value longer than the buffer: what fits, its whole length, a warning; under the cursor
     * with room it comes whole. A name longer than its buffer fails. */
    setText(hmsg, "long", "twenty characters...");
    impo = impoWith(0);
    memset(value, 0, sizeof value);
    CHECK(inquire(hmsg, &impo, "long", &type, value, 4, &length) == MQRC_PROPERTY_VALUE_TOO_BIG);
    // The length is that of the whole value, 20, and not of the four bytes delivered, so a caller
    // can size its buffer from it. The zero behind them shows that nothing was written past the
    // size given.
    CHECK(length == 20 && memcmp(value, "twen", 4) == 0 && value[4] == 0);
    // The inquiry that was cut short has still moved the cursor to long, which lets the caller
    // fetch the same property again with more room.
    impo.Options = MQIMPO_INQ_PROP_UNDER_CURSOR;
    CHECK(inquire(hmsg, &impo, "long", &type, value, sizeof value, &length) == MQRC_NONE);
    CHECK(length == 20 && memcmp(value, "twenty characters...", 20) == 0);
    impo = impoWith(0);
    impo.ReturnedName.VSBufSize = 2;
    CHECK(inquire(hmsg, &impo, "long", &type, value, sizeof value, &length) ==
          MQRC_PROPERTY_NAME_TOO_BIG);
    // Even on this failure the length of the name is returned, 4 for long against a buffer of 2,
    // so the caller learns how much room it needs.
    CHECK(impo.ReturnedName.VSLength == 4);
    /* A caller that gives no name buffer gets no name. */
    impo = impoWith(0);
    impo.ReturnedName.VSPtr = NULL;
    impo.ReturnedName.VSBufSize = 0;
    CHECK(inquire(hmsg, &impo, "long", &type, value, sizeof value, &length) == MQRC_NONE);

    /* Set and delete at the cursor. */
    impo = impoWith(0);
    // This inquiry is here for its effect on the cursor: it puts it on b, where the two sets below
    // depend on finding it.
    CHECK(inquire(hmsg, &impo, "b", &type, value, sizeof value, &length) == MQRC_NONE);
    MQSMPO smpo = kSmpo;
    MQPD pd = kPd;
    MQCHARV charv = nameOf("after.b");
    MQLONG cc, rc;
    smpo.Options = MQSMPO_SET_PROP_AFTER_CURSOR;
    mqi.MQSETMP(g_hconn, hmsg, &smpo, &charv, &pd, MQTYPE_STRING, 1, "x", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    // Adding after.b must not have moved the cursor. It is still on b, so this set changes the
    // value of b from 2 to two and adds no property.
    smpo.Options = MQSMPO_SET_PROP_UNDER_CURSOR;
    charv = nameOf("b");
    mqi.MQSETMP(g_hconn, hmsg, &smpo, &charv, &pd, MQTYPE_STRING, 3, "two", &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQDMPO dmpo = kDmpo;
    charv = nameOf("a.two");
    // With no options the delete goes by name and does not need the cursor on a.two.
    mqi.MQDLTMP(g_hconn, hmsg, &dmpo, &charv, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    namesOf(hmsg, "%", names, sizeof names);
    // after.b stands directly behind b instead of at the end, a.two is gone, and the rest kept its
    // order.
    CHECK(strcmp(names, "a.one b after.b c mq_usr.x long ") == 0);
    impo = impoWith(0);
    // Puts the cursor back on b for the deletes that follow, besides reading the new value.
    CHECK(inquire(hmsg, &impo, "b", &type, value, sizeof value, &length) == MQRC_NONE);
    CHECK(length == 3 && memcmp(value, "two", 3) == 0);
    dmpo.Options = MQDMPO_DEL_PROP_UNDER_CURSOR;
    mqi.MQDLTMP(g_hconn, hmsg, &dmpo, &charv, &cc, &rc); /* names a.two: not under the cursor */
    CHECK_RESULT(cc, rc, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE);
    charv = nameOf("b");
    mqi.MQDLTMP(g_hconn, hmsg, &dmpo, &charv, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    /* INQ_NEXT goes on after the deleted property. */
    impo.Options = MQIMPO_INQ_NEXT;
    // There is no second b, so none is found. Had the deletion lost the position and begun again,
    // the answer would still have to be that no b is left.
    CHECK(inquire(hmsg, &impo, "b", &type, value, sizeof value, &length) ==
          MQRC_PROPERTY_NOT_AVAILABLE);
    charv = nameOf("c");
    dmpo.Options = 0;
    mqi.MQDLTMP(g_hconn, hmsg, &dmpo, &charv, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    namesOf(hmsg, "%", names, sizeof names);
    CHECK(strcmp(names, "a.one after.b mq_usr.x long ") == 0);
    deleteHandle(&hmsg);
}

/* The refusals, each with its reason. */
enum Refusal {
    // A further case needs a value here, a row in kRefusals and its change in runRefusal. Without
    // the change it falls through to setting the property fine, which is valid and succeeds.
    NameEmpty,
    NameTooLong,
    NameWithTwoDots,
    NameEndingInADot,
    NameOfJms,
    // Expected to succeed, unlike NameOfJms: JMSType may be set by a program and JMSPriority may
    // not.
    NameOfAJmsSynonym,
    NameOfAKeyword,
    NameBeginningWithADigit,
    NameWithAWildcard,
    NameOfTheBody,
    // The other case that must succeed: the name of NameWithTwoDots, on a handle created without
    // validation.
    NameWithoutValidation,
    TypeUnknown,
    BooleanOfOneByte,
    Int32OfTwoBytes,
    NullWithALength,
    SetOptionsBadStrucId,
    SetOptionsTwoPlaces,
    DescriptorBadStrucId,
    DescriptorBadContext,
    ValueAndGroupAtOnce,
    GroupAndValueAtOnce,
    SetUnderNoCursor,
    InquireAMissingName,
    InquireAWildcardInside,
    InquireOptionsBadStrucId,
    InquireNextAndUnderCursor,
    InquireAnUnknownType,
    DeleteAMissingName,
    DeleteOptionsUnknown,
    CreateWithTwoValidations,
    DeleteHandleOptionsUnknown,
    UseADeletedHandle,
    GetIntoNoHandle,
    GetIntoAnMqrfh2,
    GetWithTwoPropertyOptions,
    PutWithADeletedHandle,
};

static const struct {
    enum Refusal which;
    // The name of the enum value as text, made by the # in CASE, so that the message and the case
    // cannot differ.
    const char* name;
    MQLONG cc;
    MQLONG rc;
} kRefusals[] = {
#define CASE(which, cc, rc)                                                                        \
    {                                                                                              \
        which, #which, cc, rc                                                                      \
    }
    CASE(NameEmpty, MQCC_FAILED, MQRC_PROPERTY_NAME_LENGTH_ERR),
    CASE(NameTooLong, MQCC_FAILED, MQRC_PROPERTY_NAME_LENGTH_ERR),
    CASE(NameWithTwoDots, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameEndingInADot, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameOfJms, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameOfAJmsSynonym, MQCC_OK, MQRC_NONE),
    CASE(NameOfAKeyword, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameBeginningWithADigit, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameWithAWildcard, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameOfTheBody, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(NameWithoutValidation, MQCC_OK, MQRC_NONE),
    CASE(TypeUnknown, MQCC_FAILED, MQRC_PROPERTY_TYPE_ERROR),
    CASE(BooleanOfOneByte, MQCC_FAILED, MQRC_BUFFER_LENGTH_ERROR),
    CASE(Int32OfTwoBytes, MQCC_FAILED, MQRC_BUFFER_LENGTH_ERROR),
    CASE(NullWithALength, MQCC_FAILED, MQRC_BUFFER_LENGTH_ERROR),
    CASE(SetOptionsBadStrucId, MQCC_FAILED, MQRC_SMPO_ERROR),
    CASE(SetOptionsTwoPlaces, MQCC_FAILED, MQRC_SMPO_ERROR),
    CASE(DescriptorBadStrucId, MQCC_FAILED, MQRC_PD_ERROR),
    CASE(DescriptorBadContext, MQCC_FAILED, MQRC_PD_ERROR),
    CASE(ValueAndGroupAtOnce, MQCC_FAILED, MQRC_MIXED_CONTENT_NOT_ALLOWED),
    CASE(GroupAndValueAtOnce, MQCC_FAILED, MQRC_MIXED_CONTENT_NOT_ALLOWED),
    CASE(SetUnderNoCursor, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE),
    CASE(InquireAMissingName, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE),
    CASE(InquireAWildcardInside, MQCC_FAILED, MQRC_PROPERTY_NAME_ERROR),
    CASE(InquireOptionsBadStrucId, MQCC_FAILED, MQRC_IMPO_ERROR),
    CASE(InquireNextAndUnderCursor, MQCC_FAILED, MQRC_IMPO_ERROR),
    CASE(InquireAnUnknownType, MQCC_FAILED, MQRC_PROPERTY_TYPE_ERROR),
    CASE(DeleteAMissingName, MQCC_FAILED, MQRC_PROPERTY_NOT_AVAILABLE),
    CASE(DeleteOptionsUnknown, MQCC_FAILED, MQRC_DMPO_ERROR),
    CASE(CreateWithTwoValidations, MQCC_FAILED, MQRC_CMHO_ERROR),
    CASE(DeleteHandleOptionsUnknown, MQCC_FAILED, MQRC_DMHO_ERROR),
    CASE(UseADeletedHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(GetIntoNoHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
    CASE(GetIntoAnMqrfh2, MQCC_FAILED, MQRC_FUNCTION_NOT_SUPPORTED),
    CASE(GetWithTwoPropertyOptions, MQCC_FAILED, MQRC_OPTIONS_ERROR),
    CASE(PutWithADeletedHandle, MQCC_FAILED, MQRC_HMSG_ERROR),
#undef CASE
};

// Starts from a call that would succeed and spoils one thing in it. The first switch changes the
// arguments; the second picks the call, MQSETMP unless the case names another. The result goes
// back unjudged, for runRefusals to compare.
static void runRefusal(enum Refusal which, MQHOBJ q1, MQLONG* cc, MQLONG* rc)
{
    // A new handle for each case, so that no cursor and no property remain from the one before.
    // SetUnderNoCursor depends on that.
    MQHMSG hmsg = createHandle(which == NameWithoutValidation ? MQCMHO_NO_VALIDATION : 0);
    // These two are what the mixed content cases collide with: grp already is a group when a value
    // of that name is set, and value already has a value when value.sub would make it a group.
    setText(hmsg, "grp.member", "m");
    setText(hmsg, "value", "v");
    MQSMPO smpo = kSmpo;
    MQIMPO impo = impoWith(0);
    MQDMPO dmpo = kDmpo;
    MQPD pd = kPd;
    // Static storage starts at zero and the memset leaves the last byte alone, so strlen finds
    // 4096 characters, one more than the 4095 that the MQI allows.
    static char tooLong[4097];
    memset(tooLong, 'n', 4096);
    const char* name = "fine";
    // Length 1 is right for the string x and is itself the mistake in BooleanOfOneByte and
    // NullWithALength, which change the type and leave the length as it is.
    MQLONG type = MQTYPE_STRING, length = 1;
    const void* value = "x";
    MQLONG dataLength = 0;
    char buffer[16];

    switch (which) {
    case NameEmpty: name = ""; break;
    case NameTooLong: name = tooLong; break;
    case NameWithTwoDots:
    case NameWithoutValidation: name = "a..b"; break;
    case NameEndingInADot: name = "a."; break;
    case NameOfJms: name = "JMSPriority"; break;
    case NameOfAJmsSynonym: name = "JMSType"; break;
    // The keyword is recognised behind the usr prefix and in mixed case.
    case NameOfAKeyword: name = "usr.Like"; break;
    case NameBeginningWithADigit: name = "9lives"; break;
    case NameWithAWildcard: name = "a%"; break;
    case NameOfTheBody: name = "Body.text"; break;
    case TypeUnknown: type = 3; break;
    case BooleanOfOneByte: type = MQTYPE_BOOLEAN; break;
    case Int32OfTwoBytes:
        type = MQTYPE_INT32;
        length = 2;
        break;
    case NullWithALength: type = MQTYPE_NULL; break;
    case SetOptionsBadStrucId: memcpy(smpo.StrucId, "SMPX", 4); break;
    case SetOptionsTwoPlaces:
        smpo.Options = MQSMPO_SET_PROP_UNDER_CURSOR | MQSMPO_SET_PROP_AFTER_CURSOR;
        break;
    case DescriptorBadStrucId: memcpy(pd.StrucId, "PDX ", 4); break;
    case DescriptorBadContext: pd.Context = 7; break;
    case ValueAndGroupAtOnce: name = "grp"; break;
    case GroupAndValueAtOnce: name = "value.sub"; break;
    case SetUnderNoCursor: smpo.Options = MQSMPO_SET_PROP_UNDER_CURSOR; break;
    case InquireAMissingName: name = "missing"; break;
    case InquireAWildcardInside: name = "gr%p"; break;
    case InquireOptionsBadStrucId: memcpy(impo.StrucId, "IMPX", 4); break;
    case InquireNextAndUnderCursor:
        impo.Options = MQIMPO_INQ_NEXT | MQIMPO_INQ_PROP_UNDER_CURSOR;
        break;
    case InquireAnUnknownType:
        // The property exists and conversion is asked for, so neither a missing name nor a missing
        // option is in the way and the type itself must be refused.
        name = "value";
        type = 3;
        impo.Options = MQIMPO_CONVERT_TYPE;
        break;
    case DeleteAMissingName: name = "missing"; break;
    case DeleteOptionsUnknown: dmpo.Options = 4; break;
    default: break;
    }

    // Built after the first switch, because it takes the pointer and length of name as they are at
    // this point.
    MQCHARV charv = nameOf(name);
    switch (which) {
    case InquireAMissingName:
    case InquireAWildcardInside:
    case InquireOptionsBadStrucId:
    case InquireNextAndUnderCursor:
    case InquireAnUnknownType:
        mqi.MQINQMP(g_hconn, hmsg, &impo, &charv, &pd, &type, sizeof buffer, buffer, &dataLength,
                    cc, rc);
        break;
    case DeleteAMissingName:
    case DeleteOptionsUnknown: mqi.MQDLTMP(g_hconn, hmsg, &dmpo, &charv, cc, rc); break;
    case CreateWithTwoValidations: {
        MQCMHO cmho = kCmho;
        cmho.Options = MQCMHO_VALIDATE | MQCMHO_NO_VALIDATION;
        MQHMSG other = 0;
        mqi.MQCRTMH(g_hconn, &cmho, &other, cc, rc);
        break;
    }
    case DeleteHandleOptionsUnknown: {
        MQDMHO dmho = kDmho;
        dmho.Options = 1;
        // The delete must be refused, so hmsg has to be valid afterwards and is deleted at the end
        // like the others.
        mqi.MQDLTMH(g_hconn, &hmsg, &dmho, cc, rc);
        break;
    }
    case UseADeletedHandle: {
        // deleteHandle overwrites hmsg with -1, so the value is kept here first. The call has to
        // meet a handle that was once valid.
        MQHMSG deleted = hmsg;
        deleteHandle(&hmsg);
        // With a new handle alive, the old value must still be recognised as deleted and not be
        // taken for the new one. It also leaves a valid handle for the end of the function.
        hmsg = createHandle(0);
        mqi.MQSETMP(g_hconn, deleted, &smpo, &charv, &pd, type, length, (void*)value, cc, rc);
        break;
    }
    case GetIntoNoHandle:
    case GetIntoAnMqrfh2:
    case GetWithTwoPropertyOptions: {
        MQLONG options = which == GetIntoNoHandle ? MQGMO_PROPERTIES_IN_HANDLE
                         : which == GetIntoAnMqrfh2
                             ? MQGMO_PROPERTIES_FORCE_MQRFH2
                             : MQGMO_PROPERTIES_IN_HANDLE | MQGMO_NO_PROPERTIES;
        MQMD md = mdDefault();
        // Browsing keeps the message on the queue even if a get that should be refused goes
        // through, so the cases after it still find one.
        MQGMO gmo = gmoDefault(MQGMO_BROWSE_FIRST | options, which == GetIntoNoHandle ? 0 : hmsg);
        mqi.MQGET(g_hconn, q1, &md, &gmo, sizeof buffer, buffer, &dataLength, cc, rc);
        break;
    }
    case PutWithADeletedHandle: {
        MQHMSG deleted = hmsg;
        deleteHandle(&hmsg);
        hmsg = createHandle(0);
        MQMD md = mdDefault();
        MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT, deleted);
        mqi.MQPUT(g_hconn, q1, &md, &pmo, 1, "x", cc, rc);
        break;
    }
    default:
        mqi.MQSETMP(g_hconn, hmsg, &smpo, &charv, &pd, type, length, (void*)value, cc, rc);
        break;
    }
    // -1 is left here if the MQDLTMH that should have been refused did delete the handle; a second
    // delete would then add a misleading failure.
    if (hmsg != -1)
        deleteHandle(&hmsg);
}

static void runRefusals(void)
{
    MQHOBJ q1 = openQueue("Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE);
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT, 0);
    // The get cases need a message to be there, or an empty queue could be the reason returned
    // instead of the refusal.
    putWith(q1, &pmo, "stays");
    for (size_t i = 0; i < sizeof kRefusals / sizeof *kRefusals; ++i) {
        // Values that no row expects, so a call that returns without setting its codes is
        // reported.
        MQLONG cc = -99, rc = -99;
        runRefusal(kRefusals[i].which, q1, &cc, &rc);
        if (cc != kRefusals[i].cc || rc != kRefusals[i].rc) {
            fprintf(stderr, "%s: CC %d reason %d, expected CC %d reason %d\n", kRefusals[i].name,
                    (int)cc, (int)rc, (int)kRefusals[i].cc, (int)kRefusals[i].rc);
            ++failures;
        }
    }
    /* Nothing refused took the message away or put one. */
    CHECK(getWith(q1, MQGMO_NO_SYNCPOINT, 0) == MQRC_NONE);
    // The first get took the message put above. A second one here would have come from
    // PutWithADeletedHandle, the case that tries to put.
    CHECK(getWith(q1, MQGMO_NO_SYNCPOINT, 0) == MQRC_NO_MSG_AVAILABLE);
    MQLONG cc, rc;
    mqi.MQCLOSE(g_hconn, &q1, 0, &cc, &rc);
}

/* MQGMO_NO_PROPERTIES empties the handle; the queue's default (MQGMO_PROPERTIES_AS_Q_DEF) fills
 * it; a get without a handle takes the message and its properties. A copy that passes context
 * keeps the properties, unless the putter gives its own. A put in a unit of work carries them to
 * the commit, and a backout drops it with them. */
static void runGetsAndCopies(void)
{
    MQHMSG original = createHandle(0);
    setText(original, "origin", "source");
    // A get through this handle saves the context of the message, which the puts to q2 then pass
    // on; q2 needs the matching open option. Without the pair the copies below would be refused.
    MQHOBJ q1 =
        openQueue("Q1", MQOO_OUTPUT | MQOO_INPUT_SHARED | MQOO_BROWSE | MQOO_SAVE_ALL_CONTEXT);
    MQHOBJ q2 = openQueue("Q2", MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT | MQOO_INPUT_SHARED);
    MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT, original);
    putWith(q1, &pmo, "one");
    putWith(q1, &pmo, "two");

    MQHMSG got = createHandle(0);
    char names[128];
    // Fills the handle first, so that the empty list after the next get shows that the old
    // properties were cleared and not just that none were added.
    CHECK(getWith(q1, MQGMO_BROWSE_FIRST | MQGMO_PROPERTIES_IN_HANDLE, got) == MQRC_NONE);
    CHECK(getWith(q1, MQGMO_BROWSE_FIRST | MQGMO_NO_PROPERTIES, got) == MQRC_NONE);
    namesOf(got, "%", names, sizeof names);
    CHECK(strcmp(names, "") == 0);
    CHECK(getWith(q1, MQGMO_BROWSE_FIRST, got) == MQRC_NONE);
    namesOf(got, "%", names, sizeof names);
    CHECK(strcmp(names, "origin ") == 0);

    /* Copies: the first passing context alone, the second with a handle of its own. */
    for (int copy = 0; copy < 2; ++copy) {
        CHECK(getWith(q1, MQGMO_NO_SYNCPOINT, 0) == MQRC_NONE);
        MQHMSG own = createHandle(0);
        setText(own, "copied", "by hand");
        // The first copy takes message one and gives no handle, so origin must come across from
        // the message that was got. The second takes message two and gives own, and then copied
        // must be there alone.
        MQPMO passing = pmoDefault(MQPMO_NO_SYNCPOINT | MQPMO_PASS_ALL_CONTEXT, copy ? own : 0);
        // Names the queue handle whose last get supplies the context, so the get from q1 has to
        // come before this put in each pass.
        passing.Context = q1;
        putWith(q2, &passing, "copy");
        CHECK(getWith(q2, MQGMO_NO_SYNCPOINT, got) == MQRC_NONE);
        namesOf(got, "%", names, sizeof names);
        CHECK(strcmp(names, copy ? "copied " : "origin ") == 0);
        deleteHandle(&own);
    }

    MQLONG cc, rc;
    // The first pass backs its message out and the second commits, so of two puts one message may
    // remain. The get after the loop takes it and the next must find the queue empty; a second
    // message would mean that the backout kept its put.
    for (int commit = 0; commit < 2; ++commit) {
        MQPMO held = pmoDefault(MQPMO_SYNCPOINT, original);
        putWith(q1, &held, "held");
        if (commit)
            mqi.MQCMIT(g_hconn, &cc, &rc);
        else
            mqi.MQBACK(g_hconn, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    }
    CHECK(getWith(q1, MQGMO_NO_SYNCPOINT | MQGMO_PROPERTIES_IN_HANDLE, got) == MQRC_NONE);
    namesOf(got, "%", names, sizeof names);
    CHECK(strcmp(names, "origin ") == 0);
    CHECK(getWith(q1, MQGMO_NO_SYNCPOINT, 0) == MQRC_NO_MSG_AVAILABLE);

    deleteHandle(&original);
    deleteHandle(&got);
    mqi.MQCLOSE(g_hconn, &q1, 0, &cc, &rc);
    mqi.MQCLOSE(g_hconn, &q2, 0, &cc, &rc);
}

/* A process puts a message with properties and ends; this one, which had not opened the store,
 * gets them from it. */
static void runAnotherProcess(void)
{
    // The child inherits whatever is still buffered and would print it a second time when it
    // exits.
    fflush(stdout);
    fflush(stderr);
    // Forks before this process connects, so the two share no connection and the properties can
    // reach the parent through the store alone.
    pid_t child = fork();
    if (child == 0) {
        MQLONG cc, rc;
        mqi.MQCONN("", &g_hconn, &cc, &rc);
        MQHMSG hmsg = createHandle(0);
        setText(hmsg, "written", "by another process");
        CHECK(setProperty(hmsg, "count", MQTYPE_INT64, &(int64_t){1234567890123}, 8) == MQRC_NONE);
        MQHOBJ q3 = openQueue("Q3", MQOO_OUTPUT);
        MQPMO pmo = pmoDefault(MQPMO_NO_SYNCPOINT, hmsg);
        putWith(q3, &pmo, "across");
        mqi.MQDISC(&g_hconn, &cc, &rc);
        // The child counts failures in its own copy of the variable, so the exit status is what
        // carries them to the parent. Leaving by exit also keeps it out of the other tests and of
        // the cleanup in main.
        exit(failures + (rc != MQRC_NONE));
    }
    int status = -1;
    // The test for a positive child comes first because a failed fork returns -1, which waitpid
    // would take as any child.
    CHECK(child > 0 && waitpid(child, &status, 0) == child);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    MQLONG cc, rc;
    // This connection stays open for the tests that follow.
    mqi.MQCONN("", &g_hconn, &cc, &rc);
    CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    MQHOBJ q3 = openQueue("Q3", MQOO_INPUT_SHARED);
    MQHMSG got = createHandle(0);
    CHECK(getWith(q3, MQGMO_NO_SYNCPOINT | MQGMO_PROPERTIES_IN_HANDLE, got) == MQRC_NONE);
    MQIMPO impo = impoWith(0);
    MQLONG type = MQTYPE_AS_SET, length = 0;
    char value[64];
    CHECK(inquire(got, &impo, "written", &type, value, sizeof value, &length) == MQRC_NONE);
    CHECK(length == 18 && memcmp(value, "by another process", 18) == 0);
    int64_t count = 0;
    type = MQTYPE_AS_SET;
    CHECK(inquire(got, &impo, "count", &type, &count, 8, &length) == MQRC_NONE);
    // The number needs more than 32 bits, so a store that narrowed it would change the value as
    // well as the type.
    CHECK(type == MQTYPE_INT64 && count == 1234567890123);
    deleteHandle(&got);
    mqi.MQCLOSE(g_hconn, &q3, 0, &cc, &rc);
}

// Runs the program as twinfeed-qm define NAME and waits for its result. The callers take zero as
// failure.
static int defineQueue(const char* twinfeedQm, const char* name)
{
    char* argv[] = {(char*)twinfeedQm, "define", (char*)name, NULL};
    return runProgram(argv);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s TWINFEED_QM\n", argv[0]);
        return 2;
    }
    if (!loadMqi())
        return 1;

    // An array and not a pointer to a literal, so that the X's can be replaced in place; finish
    // gets the same folder at the end.
    char folder[] = "/tmp/twinfeed-properties-XXXXXX";
    if (!useTemporaryStore(folder))
        return 1;
    // The store is chosen before this, as the program that defines the queues has to work on the
    // same one as the tests. After the first failure the rest are not tried.
    if (!defineQueue(argv[1], "Q1") || !defineQueue(argv[1], "Q2") || !defineQueue(argv[1], "Q3")) {
        fprintf(stderr, "the queues could not be defined with %s\n", argv[1]);
        ++failures;
    } else {
        // Has to come first: it forks while this process is still unconnected and then makes the
        // connection that the others use.
        runAnotherProcess();
        // runTypes, runRefusals and runGetsAndCopies share Q1 and each must leave it empty,
        // because the later ones count on finding just their own messages there.
        runTypes();
        runConversions();
        runCursor();
        runRefusals();
        runGetsAndCopies();
        MQLONG cc, rc;
        mqi.MQDISC(&g_hconn, &cc, &rc);
        CHECK_RESULT(cc, rc, MQCC_OK, MQRC_NONE);
    }
    return finish(folder);
}
