#pragma once

// The MQI's types, constants and version-1 structures, written from the published facts of the
// interface so that Twinfeed needs nothing of an MQ product to build. The layouts must match the
// published ones byte for byte: a library loaded at run time reads these structures directly.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mq {

// MQLONG is a 32-bit signed integer on every platform (never `long`, which is 8 bytes on LP64).
using MQLONG = std::int32_t;
using MQULONG = std::uint32_t;
using MQHCONN = MQLONG;
using MQHOBJ = MQLONG;
using MQCHAR = char;
using MQBYTE = unsigned char;

using PMQLONG = MQLONG*;
using PMQHCONN = MQHCONN*;
using PMQHOBJ = MQHOBJ*;
using PMQCHAR = MQCHAR*;
using PMQVOID = void*;

// Field lengths.
inline constexpr int MQ_Q_NAME_LENGTH = 48;
inline constexpr int MQ_Q_MGR_NAME_LENGTH = 48;
inline constexpr int MQ_OBJECT_NAME_LENGTH = 48;
inline constexpr int MQ_MSG_ID_LENGTH = 24;
inline constexpr int MQ_CORREL_ID_LENGTH = 24;
inline constexpr int MQ_FORMAT_LENGTH = 8;
inline constexpr int MQ_USER_ID_LENGTH = 12;
inline constexpr int MQ_ACCOUNTING_TOKEN_LENGTH = 32;
inline constexpr int MQ_APPL_IDENTITY_DATA_LENGTH = 32;
inline constexpr int MQ_PUT_APPL_NAME_LENGTH = 28;
inline constexpr int MQ_PUT_DATE_LENGTH = 8;
inline constexpr int MQ_PUT_TIME_LENGTH = 8;
inline constexpr int MQ_APPL_ORIGIN_DATA_LENGTH = 4;

// Completion codes.
inline constexpr MQLONG MQCC_OK = 0;
inline constexpr MQLONG MQCC_WARNING = 1;
inline constexpr MQLONG MQCC_FAILED = 2;
inline constexpr MQLONG MQCC_UNKNOWN = -1;

// MQOPEN options.
inline constexpr MQLONG MQOO_INPUT_AS_Q_DEF = 1;
inline constexpr MQLONG MQOO_INPUT_SHARED = 2;
inline constexpr MQLONG MQOO_INPUT_EXCLUSIVE = 4;
inline constexpr MQLONG MQOO_BROWSE = 8;
inline constexpr MQLONG MQOO_OUTPUT = 16;
inline constexpr MQLONG MQOO_INQUIRE = 32;
inline constexpr MQLONG MQOO_SET = 64;
inline constexpr MQLONG MQOO_SAVE_ALL_CONTEXT = 128;
inline constexpr MQLONG MQOO_PASS_IDENTITY_CONTEXT = 256;
inline constexpr MQLONG MQOO_PASS_ALL_CONTEXT = 512;
inline constexpr MQLONG MQOO_SET_IDENTITY_CONTEXT = 1024;
inline constexpr MQLONG MQOO_SET_ALL_CONTEXT = 2048;
inline constexpr MQLONG MQOO_ALTERNATE_USER_AUTHORITY = 4096;
inline constexpr MQLONG MQOO_FAIL_IF_QUIESCING = 8192;
inline constexpr MQLONG MQOO_BIND_ON_OPEN = 0x4000;
inline constexpr MQLONG MQOO_BIND_NOT_FIXED = 0x8000;
inline constexpr MQLONG MQOO_BIND_AS_Q_DEF = 0;

// MQGET options.
inline constexpr MQLONG MQGMO_NONE = 0;
inline constexpr MQLONG MQGMO_NO_WAIT = 0;
inline constexpr MQLONG MQGMO_WAIT = 1;
inline constexpr MQLONG MQGMO_SYNCPOINT = 2;
inline constexpr MQLONG MQGMO_NO_SYNCPOINT = 4;
inline constexpr MQLONG MQGMO_SET_SIGNAL = 8;
inline constexpr MQLONG MQGMO_BROWSE_FIRST = 16;
inline constexpr MQLONG MQGMO_BROWSE_NEXT = 32;
inline constexpr MQLONG MQGMO_ACCEPT_TRUNCATED_MSG = 64;
inline constexpr MQLONG MQGMO_MARK_SKIP_BACKOUT = 128;
inline constexpr MQLONG MQGMO_MSG_UNDER_CURSOR = 256;
inline constexpr MQLONG MQGMO_LOCK = 512;
inline constexpr MQLONG MQGMO_UNLOCK = 1024;
inline constexpr MQLONG MQGMO_BROWSE_MSG_UNDER_CURSOR = 2048;
inline constexpr MQLONG MQGMO_SYNCPOINT_IF_PERSISTENT = 4096;
inline constexpr MQLONG MQGMO_FAIL_IF_QUIESCING = 8192;
inline constexpr MQLONG MQGMO_CONVERT = 16384;
inline constexpr MQLONG MQGMO_LOGICAL_ORDER = 0x8000;
inline constexpr MQLONG MQGMO_COMPLETE_MSG = 0x10000;

// MQPUT options.
inline constexpr MQLONG MQPMO_NONE = 0;
inline constexpr MQLONG MQPMO_SYNCPOINT = 2;
inline constexpr MQLONG MQPMO_NO_SYNCPOINT = 4;
inline constexpr MQLONG MQPMO_DEFAULT_CONTEXT = 32;
inline constexpr MQLONG MQPMO_NEW_MSG_ID = 64;
inline constexpr MQLONG MQPMO_NEW_CORREL_ID = 128;
inline constexpr MQLONG MQPMO_PASS_IDENTITY_CONTEXT = 256;
inline constexpr MQLONG MQPMO_PASS_ALL_CONTEXT = 512;
inline constexpr MQLONG MQPMO_SET_IDENTITY_CONTEXT = 1024;
inline constexpr MQLONG MQPMO_SET_ALL_CONTEXT = 2048;
inline constexpr MQLONG MQPMO_ALTERNATE_USER_AUTHORITY = 4096;
inline constexpr MQLONG MQPMO_FAIL_IF_QUIESCING = 8192;
inline constexpr MQLONG MQPMO_NO_CONTEXT = 16384;
inline constexpr MQLONG MQPMO_LOGICAL_ORDER = 0x8000;

// MQCLOSE options.
inline constexpr MQLONG MQCO_NONE = 0;
inline constexpr MQLONG MQCO_IMMEDIATE = 0;
inline constexpr MQLONG MQCO_DELETE = 1;
inline constexpr MQLONG MQCO_DELETE_PURGE = 2;

// Handles.
inline constexpr MQHCONN MQHC_DEF_HCONN = 0;
inline constexpr MQHCONN MQHC_UNUSABLE_HCONN = -1;
inline constexpr MQHCONN MQHC_UNASSOCIATED_HCONN = -3;
inline constexpr MQHOBJ MQHO_NONE = 0;
inline constexpr MQHOBJ MQHO_UNUSABLE_HOBJ = -1;

inline constexpr MQLONG MQWI_UNLIMITED = -1;
inline constexpr MQLONG MQEI_UNLIMITED = -1;

inline constexpr MQLONG MQPRI_PRIORITY_AS_Q_DEF = -1;
inline constexpr MQLONG MQPRI_MAX = 9; // MaxPriority of the queue manager

inline constexpr MQLONG MQPER_NOT_PERSISTENT = 0;
inline constexpr MQLONG MQPER_PERSISTENT = 1;
inline constexpr MQLONG MQPER_PERSISTENCE_AS_Q_DEF = 2;

inline constexpr MQLONG MQMT_REQUEST = 1;
inline constexpr MQLONG MQMT_REPLY = 2;
inline constexpr MQLONG MQMT_REPORT = 4;
inline constexpr MQLONG MQMT_DATAGRAM = 8;

inline constexpr MQLONG MQRO_NONE = 0;
inline constexpr MQLONG MQFB_NONE = 0;

// Integers little-endian, as on x86 and x86-64 Linux and Windows.
inline constexpr MQLONG MQENC_NATIVE = 546;

inline constexpr MQLONG MQCCSI_Q_MGR = 0;
inline constexpr MQLONG MQCCSI_EMBEDDED = -1;
inline constexpr MQLONG MQCCSI_INHERIT = -2;
inline constexpr MQLONG MQCCSI_APPL = -3;

inline constexpr MQLONG MQOT_NONE = 0;
inline constexpr MQLONG MQOT_Q = 1;
inline constexpr MQLONG MQOT_Q_MGR = 5;

inline constexpr MQLONG MQAT_NO_CONTEXT = 0;
inline constexpr MQLONG MQAT_UNIX = 6;
inline constexpr MQLONG MQAT_WINDOWS_NT = 11;
#ifdef _WIN32
inline constexpr MQLONG MQAT_DEFAULT = MQAT_WINDOWS_NT;
#else
inline constexpr MQLONG MQAT_DEFAULT = MQAT_UNIX;
#endif

inline constexpr MQLONG MQMDS_PRIORITY = 0;
inline constexpr MQLONG MQMDS_FIFO = 1;

inline constexpr MQLONG MQQA_GET_ALLOWED = 0;
inline constexpr MQLONG MQQA_GET_INHIBITED = 1;
inline constexpr MQLONG MQQA_PUT_ALLOWED = 0;
inline constexpr MQLONG MQQA_PUT_INHIBITED = 1;

inline constexpr MQLONG MQOD_VERSION_1 = 1;
inline constexpr MQLONG MQMD_VERSION_1 = 1;
inline constexpr MQLONG MQGMO_VERSION_1 = 1;
inline constexpr MQLONG MQPMO_VERSION_1 = 1;

// Eight-character formats, blank-padded (no terminating NUL).
inline constexpr char MQFMT_NONE[MQ_FORMAT_LENGTH + 1] = "        ";
inline constexpr char MQFMT_STRING[MQ_FORMAT_LENGTH + 1] = "MQSTR   ";

// Reason codes.
inline constexpr MQLONG MQRC_NONE = 0;
inline constexpr MQLONG MQRC_ALREADY_CONNECTED = 2002;
inline constexpr MQLONG MQRC_BACKED_OUT = 2003;
inline constexpr MQLONG MQRC_BUFFER_LENGTH_ERROR = 2005;
inline constexpr MQLONG MQRC_CONNECTION_BROKEN = 2009;
inline constexpr MQLONG MQRC_DATA_LENGTH_ERROR = 2010;
inline constexpr MQLONG MQRC_GET_INHIBITED = 2016;
inline constexpr MQLONG MQRC_HANDLE_NOT_AVAILABLE = 2017;
inline constexpr MQLONG MQRC_HCONN_ERROR = 2018;
inline constexpr MQLONG MQRC_HOBJ_ERROR = 2019;
inline constexpr MQLONG MQRC_MD_ERROR = 2026;
inline constexpr MQLONG MQRC_MSG_TOO_BIG_FOR_Q = 2030;
inline constexpr MQLONG MQRC_MSG_TOO_BIG_FOR_Q_MGR = 2031;
inline constexpr MQLONG MQRC_NO_MSG_AVAILABLE = 2033;
inline constexpr MQLONG MQRC_NO_MSG_UNDER_CURSOR = 2034;
inline constexpr MQLONG MQRC_NOT_AUTHORIZED = 2035;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_BROWSE = 2036;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_INPUT = 2037;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_INQUIRE = 2038;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_OUTPUT = 2039;
inline constexpr MQLONG MQRC_OBJECT_IN_USE = 2042;
inline constexpr MQLONG MQRC_OBJECT_TYPE_ERROR = 2043;
inline constexpr MQLONG MQRC_OD_ERROR = 2044;
inline constexpr MQLONG MQRC_OPTION_NOT_VALID_FOR_TYPE = 2045;
inline constexpr MQLONG MQRC_OPTIONS_ERROR = 2046;
inline constexpr MQLONG MQRC_PERSISTENCE_ERROR = 2047;
inline constexpr MQLONG MQRC_PRIORITY_EXCEEDS_MAXIMUM = 2049;
inline constexpr MQLONG MQRC_PRIORITY_ERROR = 2050;
inline constexpr MQLONG MQRC_PUT_INHIBITED = 2051;
inline constexpr MQLONG MQRC_Q_FULL = 2053;
inline constexpr MQLONG MQRC_Q_MGR_NAME_ERROR = 2058;
inline constexpr MQLONG MQRC_Q_MGR_NOT_AVAILABLE = 2059;
inline constexpr MQLONG MQRC_STORAGE_NOT_AVAILABLE = 2071;
inline constexpr MQLONG MQRC_SYNCPOINT_NOT_AVAILABLE = 2072;
inline constexpr MQLONG MQRC_TRUNCATED_MSG_ACCEPTED = 2079;
inline constexpr MQLONG MQRC_TRUNCATED_MSG_FAILED = 2080;
inline constexpr MQLONG MQRC_UNKNOWN_ALIAS_BASE_Q = 2082;
inline constexpr MQLONG MQRC_UNKNOWN_OBJECT_NAME = 2085;
inline constexpr MQLONG MQRC_UNKNOWN_OBJECT_Q_MGR = 2086;
inline constexpr MQLONG MQRC_UNKNOWN_REMOTE_Q_MGR = 2087;
inline constexpr MQLONG MQRC_WAIT_INTERVAL_ERROR = 2090;
inline constexpr MQLONG MQRC_OBJECT_ALREADY_EXISTS = 2100;
inline constexpr MQLONG MQRC_OBJECT_DAMAGED = 2101;
inline constexpr MQLONG MQRC_RESOURCE_PROBLEM = 2102;
inline constexpr MQLONG MQRC_ANOTHER_Q_MGR_CONNECTED = 2103;
inline constexpr MQLONG MQRC_OBJECT_NAME_ERROR = 2152;
inline constexpr MQLONG MQRC_Q_MGR_QUIESCING = 2161;
inline constexpr MQLONG MQRC_Q_MGR_STOPPING = 2162;
inline constexpr MQLONG MQRC_PMO_ERROR = 2173;
inline constexpr MQLONG MQRC_GMO_ERROR = 2186;
inline constexpr MQLONG MQRC_UNEXPECTED_ERROR = 2195;
inline constexpr MQLONG MQRC_CONNECTION_QUIESCING = 2202;
inline constexpr MQLONG MQRC_CONNECTION_STOPPING = 2203;
inline constexpr MQLONG MQRC_CALL_IN_PROGRESS = 2219;

// The MQRC_ name of a reason code ("MQRC_UNKNOWN_OBJECT_NAME"), or nullptr when it is not one of
// the codes above.
const char* reasonName(MQLONG reason);

// "MQRC_UNKNOWN_OBJECT_NAME (2085)", or "reason 1234" for a code without a name.
std::string reasonText(MQLONG reason);

// Version-1 structures. Only 4-byte integers and character arrays: natural alignment, no padding.

struct MQOD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG ObjectType;
    MQCHAR ObjectName[48];
    MQCHAR ObjectQMgrName[48];
    MQCHAR DynamicQName[48];
    MQCHAR AlternateUserId[12];
};

struct MQMD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Report;
    MQLONG MsgType;
    MQLONG Expiry;
    MQLONG Feedback;
    MQLONG Encoding;
    MQLONG CodedCharSetId;
    MQCHAR Format[8];
    MQLONG Priority;
    MQLONG Persistence;
    MQBYTE MsgId[24];
    MQBYTE CorrelId[24];
    MQLONG BackoutCount;
    MQCHAR ReplyToQ[48];
    MQCHAR ReplyToQMgr[48];
    MQCHAR UserIdentifier[12];
    MQBYTE AccountingToken[32];
    MQCHAR ApplIdentityData[32];
    MQLONG PutApplType;
    MQCHAR PutApplName[28];
    MQCHAR PutDate[8];
    MQCHAR PutTime[8];
    MQCHAR ApplOriginData[4];
};

struct MQGMO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG WaitInterval;
    MQLONG Signal1;
    MQLONG Signal2;
    MQCHAR ResolvedQName[48];
};

struct MQPMO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Timeout;
    MQHOBJ Context;
    MQLONG KnownDestCount;
    MQLONG UnknownDestCount;
    MQLONG InvalidDestCount;
    MQCHAR ResolvedQName[48];
    MQCHAR ResolvedQMgrName[48];
};

inline constexpr std::size_t MQOD_LENGTH_1 = 168;
inline constexpr std::size_t MQMD_LENGTH_1 = 324;
inline constexpr std::size_t MQGMO_LENGTH_1 = 72;
inline constexpr std::size_t MQPMO_LENGTH_1 = 128;

static_assert(sizeof(MQLONG) == 4 && sizeof(MQHCONN) == 4 && sizeof(MQHOBJ) == 4);
static_assert(sizeof(MQOD) == MQOD_LENGTH_1);
static_assert(sizeof(MQMD) == MQMD_LENGTH_1);
static_assert(sizeof(MQGMO) == MQGMO_LENGTH_1);
static_assert(sizeof(MQPMO) == MQPMO_LENGTH_1);
static_assert(offsetof(MQOD, ObjectName) == 12);
static_assert(offsetof(MQMD, CodedCharSetId) == 28);
static_assert(offsetof(MQMD, Format) == 32);
static_assert(offsetof(MQMD, Priority) == 40);
static_assert(offsetof(MQMD, Persistence) == 44);
static_assert(offsetof(MQMD, MsgId) == 48);
static_assert(offsetof(MQMD, CorrelId) == 72);
static_assert(offsetof(MQMD, ReplyToQMgr) == 148);
static_assert(offsetof(MQMD, UserIdentifier) == 196);
static_assert(offsetof(MQMD, PutApplName) == 276);
static_assert(offsetof(MQMD, PutDate) == 304);
static_assert(offsetof(MQMD, PutTime) == 312);
static_assert(offsetof(MQGMO, Options) == 8);
static_assert(offsetof(MQGMO, WaitInterval) == 12);
static_assert(offsetof(MQPMO, Options) == 8);

// The published initial values (MQOD_DEFAULT and the others), the only place they are written.
// Character fields that the MQI initialises to the null string are all NULs here.

inline constexpr MQOD MQOD_DEFAULT = {
    {'O', 'D', ' ', ' '}, MQOD_VERSION_1, MQOT_Q, {}, {}, {'A', 'M', 'Q', '.', '*'}, {}};

inline constexpr MQMD MQMD_DEFAULT = {
    {'M', 'D', ' ', ' '},
    MQMD_VERSION_1,
    MQRO_NONE,
    MQMT_DATAGRAM,
    MQEI_UNLIMITED,
    MQFB_NONE,
    MQENC_NATIVE,
    MQCCSI_Q_MGR,
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    MQPRI_PRIORITY_AS_Q_DEF,
    MQPER_PERSISTENCE_AS_Q_DEF,
    {},
    {},
    0,
    {},
    {},
    {},
    {},
    {},
    MQAT_NO_CONTEXT,
    {},
    {},
    {},
    {}};

inline constexpr MQGMO MQGMO_DEFAULT = {
    {'G', 'M', 'O', ' '}, MQGMO_VERSION_1, MQGMO_NO_WAIT, 0, 0, 0, {}};

inline constexpr MQPMO MQPMO_DEFAULT = {
    {'P', 'M', 'O', ' '}, MQPMO_VERSION_1, MQPMO_NONE, -1, 0, 0, 0, 0, {}, {}};

} // namespace mq
