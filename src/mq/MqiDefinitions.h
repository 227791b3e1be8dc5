// SPDX-License-Identifier: Apache-2.0
#pragma once

// The MQI's types, constants and structures, written from the published facts of the interface so
// that Twinfeed needs nothing of an MQ product to build. The layouts must match the published ones
// byte for byte: a library loaded at run time reads these structures directly. The relay uses the
// version-1 structures; the later versions serve other MQI programs calling libtwinfeed_mqi.

#include "platform/BuildPlatform.h"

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
using MQINT64 = std::int64_t;
using MQHMSG = MQINT64;
using MQPTR = void*;

using PMQLONG = MQLONG*;
using PMQHCONN = MQHCONN*;
using PMQHOBJ = MQHOBJ*;
using PMQCHAR = MQCHAR*;
using PMQVOID = void*;
using PMQHMSG = MQHMSG*;

// Field lengths.
inline constexpr int MQ_Q_NAME_LENGTH = 48;
// A name may fill its whole field and then has no terminating NUL, so reading one must stop at
// this length. The version-1 structures below write 48 themselves; changing a constant here does
// not resize them.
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
inline constexpr int MQ_GROUP_ID_LENGTH = 24;
inline constexpr int MQ_MSG_TOKEN_LENGTH = 16;
inline constexpr int MQ_SECURITY_ID_LENGTH = 40;

// Completion codes.
inline constexpr MQLONG MQCC_OK = 0;
// The call did its work, but with something to report in the reason code, such as
// MQRC_TRUNCATED_MSG_ACCEPTED. Treating it as a failure would lose a message that a get has
// already removed.
inline constexpr MQLONG MQCC_WARNING = 1;
inline constexpr MQLONG MQCC_FAILED = 2;
// Lies below MQCC_OK, so a test such as "less than MQCC_FAILED" would count it as a completed
// call.
inline constexpr MQLONG MQCC_UNKNOWN = -1;

// MQOPEN options.
inline constexpr MQLONG MQOO_INPUT_AS_Q_DEF = 1;
// The options are bits, combined with |: MQOO_INPUT_SHARED | MQOO_OUTPUT is 18. The three input
// options are alternatives, of which an open names at most one.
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
// The same bit, 8192 or 0x2000, has this meaning in the MQOPEN, MQGET, MQPUT, MQCBD and MQCTLO
// options. Most other bits differ from one set to the next.
inline constexpr MQLONG MQOO_FAIL_IF_QUIESCING = 8192;
inline constexpr MQLONG MQOO_BIND_ON_OPEN = 0x4000;
inline constexpr MQLONG MQOO_BIND_NOT_FIXED = 0x8000;
// Zero, so no bit test can find it: it applies when neither of the two bind bits above is set.
inline constexpr MQLONG MQOO_BIND_AS_Q_DEF = 0;

// MQGET options.
inline constexpr MQLONG MQGMO_NONE = 0;
// The absence of MQGMO_WAIT and not a bit of its own, so or-ing it in does not cancel a wait.
inline constexpr MQLONG MQGMO_NO_WAIT = 0;
inline constexpr MQLONG MQGMO_WAIT = 1;
inline constexpr MQLONG MQGMO_SYNCPOINT = 2;
// With neither this nor MQGMO_SYNCPOINT, whether the get joins the unit of work depends on the
// queue manager's platform, so portable code names one of the two.
inline constexpr MQLONG MQGMO_NO_SYNCPOINT = 4;
inline constexpr MQLONG MQGMO_SET_SIGNAL = 8;
inline constexpr MQLONG MQGMO_BROWSE_FIRST = 16;
inline constexpr MQLONG MQGMO_BROWSE_NEXT = 32;
// Decides what happens to a message longer than the buffer. With it, the message is cut, removed
// from the queue and reported as MQRC_TRUNCATED_MSG_ACCEPTED; without it, the message stays and
// the get ends with MQRC_TRUNCATED_MSG_FAILED.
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

// MQGMO MatchOptions (version 2 and later).
inline constexpr MQLONG MQMO_NONE = 0;
// Bits that say which descriptor fields select a message; a message has to match each field whose
// bit is set. MQGMO4_DEFAULT sets the first two, which gives 3.
inline constexpr MQLONG MQMO_MATCH_MSG_ID = 1;
inline constexpr MQLONG MQMO_MATCH_CORREL_ID = 2;
inline constexpr MQLONG MQMO_MATCH_GROUP_ID = 4;
inline constexpr MQLONG MQMO_MATCH_MSG_SEQ_NUMBER = 8;
inline constexpr MQLONG MQMO_MATCH_OFFSET = 16;
inline constexpr MQLONG MQMO_MATCH_MSG_TOKEN = 32;

// MQGMO GroupStatus, SegmentStatus and Segmentation (version 2 and later).
inline constexpr MQCHAR MQGS_NOT_IN_GROUP = ' ';
inline constexpr MQCHAR MQGS_MSG_IN_GROUP = 'G';
// The letter L also stands for MQSS_LAST_SEGMENT, so the value alone does not tell group from
// segment; the field it was read from does.
inline constexpr MQCHAR MQGS_LAST_MSG_IN_GROUP = 'L';
inline constexpr MQCHAR MQSS_NOT_A_SEGMENT = ' ';
inline constexpr MQCHAR MQSS_SEGMENT = 'S';
inline constexpr MQCHAR MQSS_LAST_SEGMENT = 'L';
inline constexpr MQCHAR MQSEG_INHIBITED = ' ';
inline constexpr MQCHAR MQSEG_ALLOWED = 'A';

// MQPUT options.
inline constexpr MQLONG MQPMO_NONE = 0;
inline constexpr MQLONG MQPMO_SYNCPOINT = 2;
// The two syncpoint values equal their MQGMO counterparts, but others do not: 64 is
// MQPMO_NEW_MSG_ID here and MQGMO_ACCEPT_TRUNCATED_MSG there. Never pass one call's options to the
// other.
inline constexpr MQLONG MQPMO_NO_SYNCPOINT = 4;
inline constexpr MQLONG MQPMO_DEFAULT_CONTEXT = 32;
inline constexpr MQLONG MQPMO_NEW_MSG_ID = 64;
inline constexpr MQLONG MQPMO_NEW_CORREL_ID = 128;
// The four pass and set context options have the same values as their MQOO_ counterparts. The
// queue must have been opened with the matching one, or the put fails with a reason such as
// MQRC_NOT_OPEN_FOR_PASS_IDENT.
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
// Deletes a permanent dynamic queue only if it is empty and otherwise fails with MQRC_Q_NOT_EMPTY;
// MQCO_DELETE_PURGE discards the remaining messages as well.
inline constexpr MQLONG MQCO_DELETE = 1;
inline constexpr MQLONG MQCO_DELETE_PURGE = 2;

// Handles.
inline constexpr MQHCONN MQHC_DEF_HCONN = 0;
// The mark for "no connection". Zero will not do for that, as MQHC_DEF_HCONN is a handle that can
// be used in calls.
inline constexpr MQHCONN MQHC_UNUSABLE_HCONN = -1;
inline constexpr MQHCONN MQHC_UNASSOCIATED_HCONN = -3;
inline constexpr MQHOBJ MQHO_NONE = 0;
inline constexpr MQHOBJ MQHO_UNUSABLE_HOBJ = -1;
inline constexpr MQHMSG MQHM_NONE = 0;
// Message handles are 64 bits wide, unlike the 32-bit connection and object handles, so storing
// one in an MQLONG would cut it.
inline constexpr MQHMSG MQHM_UNUSABLE_HMSG = -1;

// The four -1 values below belong to different fields with different units: WaitInterval counts
// milliseconds, Expiry tenths of a second. A wait of 5 seconds is 5000, an expiry of 5 seconds is
// 50.
inline constexpr MQLONG MQWI_UNLIMITED = -1;
inline constexpr MQLONG MQEI_UNLIMITED = -1;
inline constexpr MQLONG MQOL_UNDEFINED = -1;
inline constexpr MQLONG MQRL_UNDEFINED = -1;

inline constexpr MQLONG MQMF_NONE = 0; // MQMD MsgFlags: not in a group, not a segment

// Real priorities run from 0 to MQPRI_MAX, so this value lies outside them and asks for the
// queue's default when the message is put.
inline constexpr MQLONG MQPRI_PRIORITY_AS_Q_DEF = -1;
inline constexpr MQLONG MQPRI_MAX = 9; // MaxPriority of the queue manager

inline constexpr MQLONG MQPER_NOT_PERSISTENT = 0;
inline constexpr MQLONG MQPER_PERSISTENT = 1;
// A request that is resolved when the message is put: a message that is got back carries 0 or 1,
// not this value.
inline constexpr MQLONG MQPER_PERSISTENCE_AS_Q_DEF = 2;

// The values are powers of two, but a message has one type, so compare with == and do not combine
// them.
inline constexpr MQLONG MQMT_REQUEST = 1;
inline constexpr MQLONG MQMT_REPLY = 2;
inline constexpr MQLONG MQMT_REPORT = 4;
inline constexpr MQLONG MQMT_DATAGRAM = 8;

inline constexpr MQLONG MQRO_NONE = 0;
inline constexpr MQLONG MQFB_NONE = 0;

// Integers little-endian, as on x86 and x86-64 Linux and Windows.
inline constexpr MQLONG MQENC_NATIVE = 546;

inline constexpr MQLONG MQCCSI_Q_MGR = 0;
// Zero and the negative values are instructions and not character sets, so they must be resolved
// before being used to choose a conversion.
inline constexpr MQLONG MQCCSI_EMBEDDED = -1;
inline constexpr MQLONG MQCCSI_INHERIT = -2;
inline constexpr MQLONG MQCCSI_APPL = -3;

inline constexpr MQLONG MQOT_NONE = 0;
inline constexpr MQLONG MQOT_Q = 1;
inline constexpr MQLONG MQOT_NAMELIST = 2;
inline constexpr MQLONG MQOT_PROCESS = 3;
inline constexpr MQLONG MQOT_Q_MGR = 5;
inline constexpr MQLONG MQOT_CHANNEL = 6;
inline constexpr MQLONG MQOT_TOPIC = 8;

inline constexpr MQLONG MQQT_LOCAL = 1;

// MQINQ selectors: integer attributes (MQIA_) and character attributes (MQCA_).
inline constexpr MQLONG MQIA_CODED_CHAR_SET_ID = 2;
// MQINQ returns integers in IntAttrs and characters end to end in CharAttrs, each in selector
// order. Asking for this and MQCA_Q_NAME takes an IntAttrCount of 1 and a CharAttrLength of 48.
inline constexpr MQLONG MQIA_CURRENT_Q_DEPTH = 3;
inline constexpr MQLONG MQIA_DEF_INPUT_OPEN_OPTION = 4;
inline constexpr MQLONG MQIA_DEF_PERSISTENCE = 5;
inline constexpr MQLONG MQIA_DEF_PRIORITY = 6;
inline constexpr MQLONG MQIA_INHIBIT_GET = 9;
inline constexpr MQLONG MQIA_INHIBIT_PUT = 10;
inline constexpr MQLONG MQIA_MAX_MSG_LENGTH = 13;
inline constexpr MQLONG MQIA_MAX_PRIORITY = 14;
inline constexpr MQLONG MQIA_MAX_Q_DEPTH = 15;
inline constexpr MQLONG MQIA_MSG_DELIVERY_SEQUENCE = 16;
inline constexpr MQLONG MQIA_Q_TYPE = 20;
inline constexpr MQLONG MQIA_SHAREABILITY = 23;
inline constexpr MQLONG MQIA_SYNCPOINT = 30;
inline constexpr MQLONG MQIA_MAX_UNCOMMITTED_MSGS = 33;
inline constexpr MQLONG MQCA_Q_MGR_NAME = 2015;
inline constexpr MQLONG MQCA_Q_NAME = 2016;
// Selectors from MQIA_FIRST to MQIA_LAST name integer attributes, those above character ones.
inline constexpr MQLONG MQIA_FIRST = 1;
// The two ranges meet without a gap: 2000 is still an integer selector, 2001 already a character
// one, and anything outside 1 to 4000 is neither.
inline constexpr MQLONG MQIA_LAST = 2000;
inline constexpr MQLONG MQCA_FIRST = 2001;
inline constexpr MQLONG MQCA_LAST = 4000;
// The most selectors one MQINQ takes.
inline constexpr MQLONG MQINQ_MAX_SELECTORS = 256;

inline constexpr MQLONG MQQA_SHAREABLE = 1;
// MQIA_SYNCPOINT values.
inline constexpr MQLONG MQSP_NOT_AVAILABLE = 0;
inline constexpr MQLONG MQSP_AVAILABLE = 1;
// DefInputOpenOption values are MQOO_INPUT_SHARED and MQOO_INPUT_EXCLUSIVE.

// MQCNO Options.
inline constexpr MQLONG MQCNO_NONE = 0;
// Zero like MQCNO_NONE, so it cannot be tested for as a bit.
inline constexpr MQLONG MQCNO_STANDARD_BINDING = 0;
inline constexpr MQLONG MQCNO_CLIENT_BINDING = 0x800;

// MQCB and MQCTL operations.
inline constexpr MQLONG MQOP_START = 1;
// MQCTL with this operation returns only once consumption has stopped, so the calling thread is
// taken up until then; MQOP_START returns at once.
inline constexpr MQLONG MQOP_START_WAIT = 2;
inline constexpr MQLONG MQOP_STOP = 4;
inline constexpr MQLONG MQOP_REGISTER = 0x100;
inline constexpr MQLONG MQOP_DEREGISTER = 0x200;
// A separate bit, so MQCB can combine it with MQOP_REGISTER: 0x10100 registers a consumer that
// starts out suspended.
inline constexpr MQLONG MQOP_SUSPEND = 0x10000;
inline constexpr MQLONG MQOP_RESUME = 0x20000;

inline constexpr MQLONG MQAT_NO_CONTEXT = 0;
inline constexpr MQLONG MQAT_UNIX = 6;
inline constexpr MQLONG MQAT_WINDOWS_NT = 11;
// The MQI's own constant for the system the program is built for.
inline constexpr MQLONG MQAT_DEFAULT = platform::kBuiltForWindows ? MQAT_WINDOWS_NT : MQAT_UNIX;

inline constexpr MQLONG MQMDS_PRIORITY = 0;
inline constexpr MQLONG MQMDS_FIFO = 1;

inline constexpr MQLONG MQQA_GET_ALLOWED = 0;
// These attributes say "inhibited", so 1 is the state in which a get or put is refused, with
// MQRC_GET_INHIBITED or MQRC_PUT_INHIBITED.
inline constexpr MQLONG MQQA_GET_INHIBITED = 1;
inline constexpr MQLONG MQQA_PUT_ALLOWED = 0;
inline constexpr MQLONG MQQA_PUT_INHIBITED = 1;

inline constexpr MQLONG MQOD_VERSION_1 = 1;
inline constexpr MQLONG MQOD_VERSION_2 = 2;
inline constexpr MQLONG MQOD_VERSION_3 = 3;
inline constexpr MQLONG MQOD_VERSION_4 = 4;
// The newest version defined here, not the one the defaults carry. Set it only in an MQOD4: on a
// plain 168-byte MQOD it would have the queue manager read up to MQOD_LENGTH_4 bytes, far past the
// end.
inline constexpr MQLONG MQOD_CURRENT_VERSION = MQOD_VERSION_4;
inline constexpr MQLONG MQMD_VERSION_1 = 1;
inline constexpr MQLONG MQMD_VERSION_2 = 2;
// Goes with MQMD2, as the plain MQMD has no room for the version-2 fields.
inline constexpr MQLONG MQMD_CURRENT_VERSION = MQMD_VERSION_2;
inline constexpr MQLONG MQGMO_VERSION_1 = 1;
inline constexpr MQLONG MQGMO_VERSION_2 = 2;
inline constexpr MQLONG MQGMO_VERSION_3 = 3;
inline constexpr MQLONG MQGMO_VERSION_4 = 4;
inline constexpr MQLONG MQGMO_CURRENT_VERSION = MQGMO_VERSION_4;
inline constexpr MQLONG MQPMO_VERSION_1 = 1;
inline constexpr MQLONG MQPMO_VERSION_2 = 2;
inline constexpr MQLONG MQPMO_VERSION_3 = 3;
inline constexpr MQLONG MQPMO_CURRENT_VERSION = MQPMO_VERSION_3;
inline constexpr MQLONG MQCNO_VERSION_1 = 1;
inline constexpr MQLONG MQCNO_VERSION_2 = 2;

inline constexpr MQLONG MQACTP_NEW = 0;  // MQPMO Action (version 3)
inline constexpr MQLONG MQPMRF_NONE = 0; // MQPMO PutMsgRecFields (version 2)

// Eight-character formats, blank-padded (no terminating NUL).
inline constexpr char MQFMT_NONE[MQ_FORMAT_LENGTH + 1] = "        ";
// The array has nine characters because of the literal's NUL. Copy MQ_FORMAT_LENGTH of them and
// not sizeof: a ninth byte would spill from MQMD.Format into Priority.
inline constexpr char MQFMT_STRING[MQ_FORMAT_LENGTH + 1] = "MQSTR   ";

// Reason codes.
inline constexpr MQLONG MQRC_NONE = 0;
// Comes with MQCC_WARNING and a usable connection handle, so it is no reason to give up on MQCONN.
inline constexpr MQLONG MQRC_ALREADY_CONNECTED = 2002;
inline constexpr MQLONG MQRC_BACKED_OUT = 2003;
// Also set by Mqi itself when its buffer guard refuses a get or put, in which case the backend was
// not called.
inline constexpr MQLONG MQRC_BUFFER_LENGTH_ERROR = 2005;
// The connection and the object handles opened through it are of no more use; the program has to
// connect and open again.
inline constexpr MQLONG MQRC_CONNECTION_BROKEN = 2009;
inline constexpr MQLONG MQRC_CHAR_ATTR_LENGTH_ERROR = 2006;
inline constexpr MQLONG MQRC_CHAR_ATTRS_ERROR = 2007;
inline constexpr MQLONG MQRC_CHAR_ATTRS_TOO_SHORT = 2008;
inline constexpr MQLONG MQRC_DATA_LENGTH_ERROR = 2010;
inline constexpr MQLONG MQRC_ENVIRONMENT_ERROR = 2012;
inline constexpr MQLONG MQRC_GET_INHIBITED = 2016;
inline constexpr MQLONG MQRC_HANDLE_NOT_AVAILABLE = 2017;
inline constexpr MQLONG MQRC_HCONN_ERROR = 2018;
inline constexpr MQLONG MQRC_HOBJ_ERROR = 2019;
inline constexpr MQLONG MQRC_INT_ATTR_COUNT_ERROR = 2021;
inline constexpr MQLONG MQRC_INT_ATTR_COUNT_TOO_SMALL = 2022;
inline constexpr MQLONG MQRC_INT_ATTRS_ARRAY_ERROR = 2023;
inline constexpr MQLONG MQRC_SYNCPOINT_LIMIT_REACHED = 2024;
inline constexpr MQLONG MQRC_MD_ERROR = 2026;
inline constexpr MQLONG MQRC_MSG_TOO_BIG_FOR_Q = 2030;
inline constexpr MQLONG MQRC_MSG_TOO_BIG_FOR_Q_MGR = 2031;
// The usual end of a get on an empty queue or of a wait that ran out. It arrives with MQCC_FAILED,
// so a reading loop has to tell it from real errors by the reason.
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
inline constexpr MQLONG MQRC_Q_NOT_EMPTY = 2055;
inline constexpr MQLONG MQRC_Q_MGR_NAME_ERROR = 2058;
inline constexpr MQLONG MQRC_Q_MGR_NOT_AVAILABLE = 2059;
inline constexpr MQLONG MQRC_SELECTOR_COUNT_ERROR = 2065;
inline constexpr MQLONG MQRC_SELECTOR_ERROR = 2067;
inline constexpr MQLONG MQRC_STORAGE_NOT_AVAILABLE = 2071;
inline constexpr MQLONG MQRC_SYNCPOINT_NOT_AVAILABLE = 2072;
inline constexpr MQLONG MQRC_TRUNCATED_MSG_ACCEPTED = 2079;
inline constexpr MQLONG MQRC_TRUNCATED_MSG_FAILED = 2080;
inline constexpr MQLONG MQRC_UNKNOWN_ALIAS_BASE_Q = 2082;
inline constexpr MQLONG MQRC_UNKNOWN_OBJECT_NAME = 2085;
inline constexpr MQLONG MQRC_UNKNOWN_OBJECT_Q_MGR = 2086;
inline constexpr MQLONG MQRC_UNKNOWN_REMOTE_Q_MGR = 2087;
inline constexpr MQLONG MQRC_WAIT_INTERVAL_ERROR = 2090;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_PASS_ALL = 2093;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_PASS_IDENT = 2094;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_SET_ALL = 2095;
inline constexpr MQLONG MQRC_NOT_OPEN_FOR_SET_IDENT = 2096;
inline constexpr MQLONG MQRC_CONTEXT_HANDLE_ERROR = 2097;
inline constexpr MQLONG MQRC_CONTEXT_NOT_AVAILABLE = 2098;
inline constexpr MQLONG MQRC_OBJECT_ALREADY_EXISTS = 2100;
inline constexpr MQLONG MQRC_OBJECT_DAMAGED = 2101;
inline constexpr MQLONG MQRC_RESOURCE_PROBLEM = 2102;
inline constexpr MQLONG MQRC_ANOTHER_Q_MGR_CONNECTED = 2103;
// A warning from a get with MQGMO_CONVERT: the message is delivered but unconverted, so its
// Encoding and CodedCharSetId have to be consulted before the data is used.
inline constexpr MQLONG MQRC_NOT_CONVERTED = 2119;
// A warning from MQBEGIN: the unit of work has started, with the queue manager as its only
// participant.
inline constexpr MQLONG MQRC_NO_EXTERNAL_PARTICIPANTS = 2121;
inline constexpr MQLONG MQRC_UOW_IN_PROGRESS = 2128;
inline constexpr MQLONG MQRC_BO_ERROR = 2134;
inline constexpr MQLONG MQRC_CNO_ERROR = 2139;
inline constexpr MQLONG MQRC_OBJECT_NAME_ERROR = 2152;
inline constexpr MQLONG MQRC_Q_MGR_QUIESCING = 2161;
inline constexpr MQLONG MQRC_Q_MGR_STOPPING = 2162;
inline constexpr MQLONG MQRC_PMO_ERROR = 2173;
inline constexpr MQLONG MQRC_GMO_ERROR = 2186;
inline constexpr MQLONG MQRC_UNEXPECTED_ERROR = 2195;
inline constexpr MQLONG MQRC_CONNECTION_QUIESCING = 2202;
inline constexpr MQLONG MQRC_CONNECTION_STOPPING = 2203;
inline constexpr MQLONG MQRC_CALL_IN_PROGRESS = 2219;
inline constexpr MQLONG MQRC_MATCH_OPTIONS_ERROR = 2247;
inline constexpr MQLONG MQRC_MSG_FLAGS_ERROR = 2249;
inline constexpr MQLONG MQRC_WRONG_GMO_VERSION = 2256;
inline constexpr MQLONG MQRC_WRONG_MD_VERSION = 2257;
// Also set by Mqi when the backend's table has no pointer for a unit-of-work call or MQINQ.
inline constexpr MQLONG MQRC_FUNCTION_NOT_SUPPORTED = 2298;

// The MQRC_ name of a reason code ("MQRC_UNKNOWN_OBJECT_NAME"), or nullptr when it is not one of
// the codes above.
const char* reasonName(MQLONG reason);

// "MQRC_UNKNOWN_OBJECT_NAME (2085)", or "reason 1234" for a code without a name.
std::string reasonText(MQLONG reason);

// Version-1 structures. Only 4-byte integers and character arrays: natural alignment, no padding.

struct MQOD {
    // Three 4-byte fields, three 48-character names and 12 characters make 12 + 144 + 12 = 168
    // bytes.
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG ObjectType;
    MQCHAR ObjectName[48];
    // Blank means the local queue manager.
    MQCHAR ObjectQMgrName[48];
    // Matters only when ObjectName is a model queue. A trailing asterisk, as in MQOD_DEFAULT, has
    // the queue manager complete the name so that it is unique.
    MQCHAR DynamicQName[48];
    MQCHAR AlternateUserId[12];
};

// Both input and output: a put reads it and fills in fields such as MsgId, and a get overwrites it
// with the descriptor of the message found. Start each message from a fresh copy of MQMD_DEFAULT
// unless old values are wanted.
struct MQMD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Report;
    MQLONG MsgType;
    MQLONG Expiry;
    MQLONG Feedback;
    // With MQGMO_CONVERT this and CodedCharSetId name the wanted form before the get and describe
    // the returned data after it, so set them again before the next get.
    MQLONG Encoding;
    MQLONG CodedCharSetId;
    MQCHAR Format[8];
    MQLONG Priority;
    MQLONG Persistence;
    // On a get, MsgId and CorrelId also select the message and are then replaced by those of the
    // message found. Reusing the descriptor unchanged would ask for that same message again.
    MQBYTE MsgId[24];
    MQBYTE CorrelId[24];
    // How many times the message was got in a unit of work that was then backed out; a program can
    // use it to set aside a message that keeps failing.
    MQLONG BackoutCount;
    MQCHAR ReplyToQ[48];
    MQCHAR ReplyToQMgr[48];
    // This and the next two fields are the identity context; PutApplType to ApplOriginData are the
    // origin context. The identity options pass or set the first group, the all-context options
    // both.
    MQCHAR UserIdentifier[12];
    MQBYTE AccountingToken[32];
    MQCHAR ApplIdentityData[32];
    MQLONG PutApplType;
    MQCHAR PutApplName[28];
    // PutDate is YYYYMMDD and PutTime HHMMSSTH, in Greenwich Mean Time and not local time. Each
    // fills its eight characters, with no terminating NUL.
    MQCHAR PutDate[8];
    MQCHAR PutTime[8];
    MQCHAR ApplOriginData[4];
};

struct MQGMO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    // In milliseconds, and used only when Options has MQGMO_WAIT.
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
    // For the two pass-context options: the handle of the queue from which the message whose
    // context is passed on was got.
    MQHOBJ Context;
    MQLONG KnownDestCount;
    MQLONG UnknownDestCount;
    MQLONG InvalidDestCount;
    MQCHAR ResolvedQName[48];
    MQCHAR ResolvedQMgrName[48];
};

// Written as numbers and not as sizeof, so that the assertions below compare the compiler's layout
// with an independent value.
inline constexpr std::size_t MQOD_LENGTH_1 = 168;
inline constexpr std::size_t MQMD_LENGTH_1 = 324;
inline constexpr std::size_t MQGMO_LENGTH_1 = 72;
inline constexpr std::size_t MQPMO_LENGTH_1 = 128;

static_assert(sizeof(MQLONG) == 4 && sizeof(MQHCONN) == 4 && sizeof(MQHOBJ) == 4);
static_assert(sizeof(MQOD) == MQOD_LENGTH_1);
static_assert(sizeof(MQMD) == MQMD_LENGTH_1);
static_assert(sizeof(MQGMO) == MQGMO_LENGTH_1);
static_assert(sizeof(MQPMO) == MQPMO_LENGTH_1);
// The sizes alone would miss two fields of equal length changing places: with Priority and
// Persistence swapped, MQMD would still have 324 bytes, but the offsets 40 and 44 would no longer
// hold.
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

// Positional, one initialiser for each of the 24 members. Many neighbours are MQLONG, so a swapped
// pair would compile without a word; check the order against MQMD when changing either.
inline constexpr MQMD MQMD_DEFAULT = {{'M', 'D', ' ', ' '},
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

// The -1 is Timeout, and the first zero after it is Context, which has to be replaced before a
// pass-context option is used.
inline constexpr MQPMO MQPMO_DEFAULT = {
    {'P', 'M', 'O', ' '}, MQPMO_VERSION_1, MQPMO_NONE, -1, 0, 0, 0, 0, {}, {}};

// MQCNO version 1: connect options for MQCONNX.
struct MQCNO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
};

inline constexpr std::size_t MQCNO_LENGTH_1 = 12;
static_assert(sizeof(MQCNO) == MQCNO_LENGTH_1);

// Binds in the standard way, since MQCNO_NONE and MQCNO_STANDARD_BINDING are the same value.
inline constexpr MQCNO MQCNO_DEFAULT = {{'C', 'N', 'O', ' '}, MQCNO_VERSION_1, MQCNO_NONE};

// MQBO: begin options for MQBEGIN. One version; MQBO_NONE is its only option.
struct MQBO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
};

inline constexpr MQLONG MQBO_VERSION_1 = 1;
inline constexpr MQLONG MQBO_CURRENT_VERSION = MQBO_VERSION_1;
inline constexpr MQLONG MQBO_NONE = 0;
inline constexpr std::size_t MQBO_LENGTH_1 = 12;
static_assert(sizeof(MQBO) == MQBO_LENGTH_1);

inline constexpr MQBO MQBO_DEFAULT = {{'B', 'O', ' ', ' '}, MQBO_VERSION_1, MQBO_NONE};

// The later versions. Each is the version-1 structure followed by what each later version appends,
// in the newest layout this queue manager reads. A caller's Version says how much of it exists:
// nothing beyond that version's length may be read or written. The v1 part comes first, so a
// pointer to the whole is a pointer to it. The published _DEFAULT values keep Version 1: a caller
// raises it to use the later fields.

// MQCHARV VSLength: the string ends at its first NUL.
inline constexpr MQLONG MQVS_NULL_TERMINATED = -1;

// A variable-length string (MQOD version 4 and later).
struct MQCHARV {
    // The string is found through either VSPtr or VSOffset, not both. The pointer comes first, so
    // the structure has no padding: 8 + 16 = 24 bytes, or 4 + 16 = 20 in 32-bit builds.
    MQPTR VSPtr;
    MQLONG VSOffset;
    // The room available when the queue manager returns a string here, as in ResObjectString;
    // VSLength then gives the string's length.
    MQLONG VSBufSize;
    MQLONG VSLength;
    MQLONG VSCCSID;
};

// Mqi::MQOPEN takes an MQOD*, so this is passed as the address of v1. Keep v1 the first member,
// and append nothing before a field that a published version already places.
struct MQOD4 {
    MQOD v1;
    // Version 2: distribution lists.
    MQLONG RecsPresent;
    MQLONG KnownDestCount;
    MQLONG UnknownDestCount;
    MQLONG InvalidDestCount;
    // Each offset is the alternative to the pointer of the same name: the records are found by one
    // or the other, not both.
    MQLONG ObjectRecOffset;
    MQLONG ResponseRecOffset;
    MQPTR ObjectRecPtr;
    MQPTR ResponseRecPtr;
    // Version 3.
    MQBYTE AlternateSecurityId[MQ_SECURITY_ID_LENGTH];
    MQCHAR ResolvedQName[MQ_Q_NAME_LENGTH];
    MQCHAR ResolvedQMgrName[MQ_Q_MGR_NAME_LENGTH];
    // Version 4.
    MQCHARV ObjectString;
    MQCHARV SelectionString;
    MQCHARV ResObjectString;
    // Ends at 420 in 64-bit builds; four bytes of padding bring the structure to its length of
    // 424.
    MQLONG ResolvedType;
};

struct MQMD2 {
    MQMD v1;
    // Version 2: groups and segments.
    MQBYTE GroupId[MQ_GROUP_ID_LENGTH];
    // Counts from 1 within a group, while Offset, the position of a segment's data in the logical
    // message, counts from 0.
    MQLONG MsgSeqNumber;
    MQLONG Offset;
    MQLONG MsgFlags;
    MQLONG OriginalLength;
};

struct MQGMO4 {
    MQGMO v1;
    // Version 2.
    MQLONG MatchOptions;
    // Four single characters take the place of one MQLONG, which keeps MsgToken at offset 80.
    MQCHAR GroupStatus;
    MQCHAR SegmentStatus;
    MQCHAR Segmentation;
    MQCHAR Reserved1;
    // Version 3.
    MQBYTE MsgToken[MQ_MSG_TOKEN_LENGTH];
    // The number of bytes placed in the buffer. After a truncation it is less than DataLength,
    // which gives the length of the whole message.
    MQLONG ReturnedLength;
    // Version 4.
    MQLONG Reserved2;
    // The reserved field before it fills 100 to 104, so this 8-byte handle is aligned without
    // hidden padding and sits at the same offset in 32-bit and 64-bit builds.
    MQHMSG MsgHandle;
};

struct MQPMO3 {
    MQPMO v1;
    // Version 2: put-message records of distribution lists.
    MQLONG RecsPresent;
    // Bits that say which fields each put-message record contains, and so how the records are laid
    // out.
    MQLONG PutMsgRecFields;
    MQLONG PutMsgRecOffset;
    MQLONG ResponseRecOffset;
    // The four MQLONGs before it fill 128 to 144, a multiple of 8, so there is no gap in front of
    // the pointers for either pointer size.
    MQPTR PutMsgRecPtr;
    MQPTR ResponseRecPtr;
    // Version 3: message handles.
    MQHMSG OriginalMsgHandle;
    MQHMSG NewMsgHandle;
    MQLONG Action;
    MQLONG PubLevel;
};

// Version 2 asks for a client connection through ClientConnOffset or ClientConnPtr (an MQCD).
// Later versions append fields a local queue manager does not read.
struct MQCNO2 {
    MQCNO v1;
    // Brings the 12 bytes of v1 to 16, which aligns the pointer that follows.
    MQLONG ClientConnOffset;
    MQPTR ClientConnPtr;
};

// The published lengths, for 64-bit builds and (in brackets in the MQI's tables) 32-bit ones.
inline constexpr bool kPointers64 = sizeof(MQPTR) == 8;
// A 32-bit build saves four bytes for each pointer. Version 2 has two, hence 208 and 200; version
// 4 also saves them in its three MQCHARVs and loses the final padding, hence 424 and 400.
inline constexpr std::size_t MQOD_LENGTH_2 = kPointers64 ? 208 : 200;
inline constexpr std::size_t MQOD_LENGTH_3 = kPointers64 ? 344 : 336;
inline constexpr std::size_t MQOD_LENGTH_4 = kPointers64 ? 424 : 400;
// One value for both builds, as MQMD2 contains no pointers; the same goes for the MQGMO lengths
// below.
inline constexpr std::size_t MQMD_LENGTH_2 = 364;
inline constexpr std::size_t MQGMO_LENGTH_2 = 80;
inline constexpr std::size_t MQGMO_LENGTH_3 = 100;
inline constexpr std::size_t MQGMO_LENGTH_4 = 112;
inline constexpr std::size_t MQPMO_LENGTH_2 = kPointers64 ? 160 : 152;
inline constexpr std::size_t MQPMO_LENGTH_3 = kPointers64 ? 184 : 176;

static_assert(sizeof(MQHMSG) == 8 && sizeof(MQCHARV) == (kPointers64 ? 24 : 20));
// Each version's length is checked as the offset of the first field of the next version, and the
// last one with sizeof. A field added in the wrong part breaks the build here.
static_assert(offsetof(MQOD4, RecsPresent) == MQOD_LENGTH_1);
// Checked in 64-bit builds only. In 32-bit ones the second operand makes it true, and the next
// assertion still fixes where version 2 ends.
static_assert(offsetof(MQOD4, ObjectRecPtr) == 192 || !kPointers64);
static_assert(offsetof(MQOD4, AlternateSecurityId) == MQOD_LENGTH_2);
static_assert(offsetof(MQOD4, ObjectString) == MQOD_LENGTH_3);
static_assert(sizeof(MQOD4) == MQOD_LENGTH_4);
static_assert(offsetof(MQMD2, GroupId) == MQMD_LENGTH_1);
static_assert(offsetof(MQMD2, MsgSeqNumber) == 348);
static_assert(offsetof(MQMD2, Offset) == 352);
static_assert(offsetof(MQMD2, MsgFlags) == 356);
static_assert(offsetof(MQMD2, OriginalLength) == 360);
static_assert(sizeof(MQMD2) == MQMD_LENGTH_2);
static_assert(offsetof(MQGMO4, MatchOptions) == MQGMO_LENGTH_1);
static_assert(offsetof(MQGMO4, GroupStatus) == 76);
static_assert(offsetof(MQGMO4, SegmentStatus) == 77);
static_assert(offsetof(MQGMO4, Segmentation) == 78);
static_assert(offsetof(MQGMO4, MsgToken) == MQGMO_LENGTH_2);
static_assert(offsetof(MQGMO4, ReturnedLength) == 96);
static_assert(offsetof(MQGMO4, Reserved2) == MQGMO_LENGTH_3);
static_assert(offsetof(MQGMO4, MsgHandle) == 104);
static_assert(sizeof(MQGMO4) == MQGMO_LENGTH_4);
static_assert(offsetof(MQPMO3, RecsPresent) == MQPMO_LENGTH_1);
static_assert(offsetof(MQPMO3, PutMsgRecFields) == 132);
static_assert(offsetof(MQPMO3, PutMsgRecPtr) == 144 || !kPointers64);
static_assert(offsetof(MQPMO3, OriginalMsgHandle) == MQPMO_LENGTH_2);
static_assert(sizeof(MQPMO3) == MQPMO_LENGTH_3);
static_assert(offsetof(MQCNO2, ClientConnOffset) == MQCNO_LENGTH_1);

// VSLength 0 means an empty string, so setting VSPtr alone is not enough: set VSLength too, to the
// length or to MQVS_NULL_TERMINATED.
inline constexpr MQCHARV MQCHARV_DEFAULT = {nullptr, 0, 0, 0, MQCCSI_APPL};

// To open a topic by its string, for example, copy this, set v1.Version to 4 and v1.ObjectType to
// MQOT_TOPIC, and fill ObjectString. With the Version left at 1 the string would be ignored.
inline constexpr MQOD4 MQOD4_DEFAULT = {MQOD_DEFAULT,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        nullptr,
                                        nullptr,
                                        {},
                                        {},
                                        {},
                                        MQCHARV_DEFAULT,
                                        MQCHARV_DEFAULT,
                                        MQCHARV_DEFAULT,
                                        MQOT_NONE};

// The values of a message that stands alone: sequence number 1, offset 0, no flags and no original
// length.
inline constexpr MQMD2 MQMD2_DEFAULT = {MQMD_DEFAULT, {}, 1, 0, MQMF_NONE, MQOL_UNDEFINED};

// Selecting by MsgId and CorrelId is also what a version-1 get does, so raising the Version
// without touching MatchOptions does not change which messages match.
inline constexpr MQGMO4 MQGMO4_DEFAULT = {MQGMO_DEFAULT,
                                          MQMO_MATCH_MSG_ID | MQMO_MATCH_CORREL_ID,
                                          MQGS_NOT_IN_GROUP,
                                          MQSS_NOT_A_SEGMENT,
                                          MQSEG_INHIBITED,
                                          ' ',
                                          {},
                                          MQRL_UNDEFINED,
                                          0,
                                          MQHM_NONE};

// PubLevel 9: the highest publication level.
inline constexpr MQPMO3 MQPMO3_DEFAULT = {
    MQPMO_DEFAULT, 0, MQPMRF_NONE, 0, 0, nullptr, nullptr, MQHM_NONE, MQHM_NONE, MQACTP_NEW, 9};

// With neither an offset nor a pointer this names no channel definition; a caller sets one of them
// and raises v1.Version to 2.
inline constexpr MQCNO2 MQCNO2_DEFAULT = {MQCNO_DEFAULT, 0, nullptr};

} // namespace mq

// The later families of calls, each in a header of its own.
#include "mq/MqiAsyncDefinitions.h"
#include "mq/MqiInquiryDefinitions.h"
#include "mq/MqiPropertyDefinitions.h"
#include "mq/MqiPubSubDefinitions.h"
