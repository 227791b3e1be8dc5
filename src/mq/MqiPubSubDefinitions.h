// SPDX-License-Identifier: Apache-2.0
#pragma once

// Publish/subscribe: MQSUB's descriptor (MQSD), MQSUBRQ's options (MQSRO), their options and the
// reasons of topics and subscriptions. Included at the end of MqiDefinitions.h.

#include "mq/MqiDefinitions.h"

namespace mq {

inline constexpr int MQ_TOPIC_NAME_LENGTH = 48;
// A bound for strings that an MQCHARV describes, not the size of a field: MQSD has 344 bytes at
// most, so the characters live outside its fixed fields.
inline constexpr int MQ_TOPIC_STR_LENGTH = 10240;
inline constexpr int MQ_SUB_NAME_LENGTH = 10240;

// MQSUB options (MQSD Options).
inline constexpr MQLONG MQSO_NONE = 0;
// Zero, like the next one, so neither can be tested as a bit: a subscription is non-durable when
// MQSO_DURABLE is absent, and read-ahead follows the queue when MQSO_NO_READ_AHEAD and
// MQSO_READ_AHEAD both are.
inline constexpr MQLONG MQSO_NON_DURABLE = 0;
inline constexpr MQLONG MQSO_READ_AHEAD_AS_Q_DEF = 0;
// MQSO_ALTER, MQSO_CREATE and MQSO_RESUME are bits that combine: 2 | 4 = 6 creates the
// subscription or resumes it if it exists. MQSD_DEFAULT sets none of the three, so the caller has
// to add its choice.
inline constexpr MQLONG MQSO_ALTER = 1;
inline constexpr MQLONG MQSO_CREATE = 2;
inline constexpr MQLONG MQSO_RESUME = 4;
inline constexpr MQLONG MQSO_DURABLE = 8;
inline constexpr MQLONG MQSO_GROUP_SUB = 16;
inline constexpr MQLONG MQSO_MANAGED = 32;
inline constexpr MQLONG MQSO_SET_IDENTITY_CONTEXT = 64;
inline constexpr MQLONG MQSO_NO_MULTICAST = 128;
inline constexpr MQLONG MQSO_FIXED_USERID = 256;
inline constexpr MQLONG MQSO_ANY_USERID = 512;
inline constexpr MQLONG MQSO_PUBLICATIONS_ON_REQUEST = 2048;
inline constexpr MQLONG MQSO_NEW_PUBLICATIONS_ONLY = 4096;
inline constexpr MQLONG MQSO_FAIL_IF_QUIESCING = 8192;
inline constexpr MQLONG MQSO_ALTERNATE_USER_AUTHORITY = 262144;
inline constexpr MQLONG MQSO_WILDCARD_CHAR = 1048576;
inline constexpr MQLONG MQSO_WILDCARD_TOPIC = 2097152;
inline constexpr MQLONG MQSO_SET_CORREL_ID = 4194304;
inline constexpr MQLONG MQSO_SCOPE_QMGR = 67108864;
inline constexpr MQLONG MQSO_NO_READ_AHEAD = 134217728;
inline constexpr MQLONG MQSO_READ_AHEAD = 268435456;

// MQSUBRQ actions and options.
inline constexpr MQLONG MQSR_ACTION_PUBLICATION = 1;
inline constexpr MQLONG MQSRO_NONE = 0;
inline constexpr MQLONG MQSRO_FAIL_IF_QUIESCING = 8192;

// Put options of publications.
inline constexpr MQLONG MQPMO_WARN_IF_NO_SUBS_MATCHED = 524288;
// The option families reuse numbers: this is also MQSO_WILDCARD_TOPIC, and MQPMO_SUPPRESS_REPLYTO
// is also MQSO_NO_READ_AHEAD. A constant tested against the wrong structure's Options compiles and
// means something else.
inline constexpr MQLONG MQPMO_RETAIN = 2097152;
inline constexpr MQLONG MQPMO_SCOPE_QMGR = 67108864;
inline constexpr MQLONG MQPMO_SUPPRESS_REPLYTO = 134217728;

// MQCLOSE of a subscription handle.
inline constexpr MQLONG MQCO_KEEP_SUB = 4;
inline constexpr MQLONG MQCO_REMOVE_SUB = 8;

// Negative, so it can't collide with a real priority, which starts at 0. A range check on
// priorities has to let these special values through first.
inline constexpr MQLONG MQPRI_PRIORITY_AS_PARENT = -2;
inline constexpr MQLONG MQPRI_PRIORITY_AS_PUBLISHED = -3;

inline constexpr MQLONG MQCA_TOPIC_NAME = 2092;
inline constexpr MQLONG MQCA_TOPIC_STRING = 2094;

// Reasons.
inline constexpr MQLONG MQRC_SD_ERROR = 2424;
inline constexpr MQLONG MQRC_TOPIC_STRING_ERROR = 2425;
inline constexpr MQLONG MQRC_NO_SUBSCRIPTION = 2428;
inline constexpr MQLONG MQRC_SUBSCRIPTION_IN_USE = 2429;
// Each of MQSD's five MQCHARV fields has a reason of its own: 2431 for SubUserData, 2440 for
// SubName, 2441 for ObjectString, 2519 for SelectionString and 2520 for ResObjectString.
inline constexpr MQLONG MQRC_SUB_USER_DATA_ERROR = 2431;
inline constexpr MQLONG MQRC_SUB_ALREADY_EXISTS = 2432;
inline constexpr MQLONG MQRC_IDENTITY_MISMATCH = 2434;
inline constexpr MQLONG MQRC_ALTER_SUB_ERROR = 2435;
inline constexpr MQLONG MQRC_DURABILITY_NOT_ALLOWED = 2436;
inline constexpr MQLONG MQRC_NO_RETAINED_MSG = 2437;
inline constexpr MQLONG MQRC_SRO_ERROR = 2438;
inline constexpr MQLONG MQRC_SUB_NAME_ERROR = 2440;
inline constexpr MQLONG MQRC_OBJECT_STRING_ERROR = 2441;
inline constexpr MQLONG MQRC_PUBLICATION_FAILURE = 2502;
inline constexpr MQLONG MQRC_SUB_INHIBITED = 2503;
inline constexpr MQLONG MQRC_DURABILITY_NOT_ALTERABLE = 2509;
inline constexpr MQLONG MQRC_TOPIC_NOT_ALTERABLE = 2510;
inline constexpr MQLONG MQRC_SUBLEVEL_NOT_ALTERABLE = 2512;
inline constexpr MQLONG MQRC_SELECTION_STRING_ERROR = 2519;
inline constexpr MQLONG MQRC_RES_OBJECT_STRING_ERROR = 2520;
inline constexpr MQLONG MQRC_SELECTOR_NOT_ALTERABLE = 2524;
inline constexpr MQLONG MQRC_RETAINED_NOT_DELIVERED = 2526;
inline constexpr MQLONG MQRC_NO_SUBS_MATCHED = 2550;
inline constexpr MQLONG MQRC_SELECTION_NOT_AVAILABLE = 2551;

// MQSD: the subscription descriptor, in and out of MQSUB. One version. Its three gaps on 64-bit
// builds put each MQCHARV on 8 bytes, as the published layout has them.
struct MQSD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQCHAR ObjectName[MQ_OBJECT_NAME_LENGTH];
    MQCHAR AlternateUserId[MQ_USER_ID_LENGTH];
    MQBYTE AlternateSecurityId[MQ_SECURITY_ID_LENGTH];
    MQLONG SubExpiry;
    // An MQCHARV finds its characters by pointer or by an offset from the start of the structure
    // that holds it. A copy of the MQSD alone therefore keeps its pointers usable, but its offsets
    // then lead to other memory.
    MQCHARV ObjectString;
    MQCHARV SubName;
    MQCHARV SubUserData;
    // Input when MQSO_SET_CORREL_ID is set; otherwise the queue manager supplies it.
    MQBYTE SubCorrelId[MQ_CORREL_ID_LENGTH];
    MQLONG PubPriority;
    MQBYTE PubAccountingToken[MQ_ACCOUNTING_TOKEN_LENGTH];
    MQCHAR PubApplIdentityData[MQ_APPL_IDENTITY_DATA_LENGTH];
    MQCHARV SelectionString;
    MQLONG SubLevel;
    // Output: the full topic string, after the one of the topic object in ObjectName and
    // ObjectString have been joined.
    MQCHARV ResObjectString;
};

inline constexpr MQLONG MQSD_VERSION_1 = 1;
inline constexpr MQLONG MQSD_CURRENT_VERSION = MQSD_VERSION_1;
inline constexpr std::size_t MQSD_LENGTH_1 = kPointers64 ? 344 : 312;

static_assert(offsetof(MQSD, ObjectName) == 12);
static_assert(offsetof(MQSD, SubExpiry) == 112);
// SubExpiry ends at 116, which a 4-byte pointer accepts and an 8-byte one moves to 120.
static_assert(offsetof(MQSD, ObjectString) == (kPointers64 ? 120 : 116));
// Three MQCHARVs further on: 120 + 3 * 24 = 192, or 116 + 3 * 20 = 176.
static_assert(offsetof(MQSD, SubCorrelId) == (kPointers64 ? 192 : 176));
// 192 + 24 + 4 + 32 + 32 = 284, rounded up to 288; on 32-bit builds the same fields lead from 176
// to 268 with no gap.
static_assert(offsetof(MQSD, SelectionString) == (kPointers64 ? 288 : 268));
// SubLevel ends at 316 and the pointer moves on to 320; without the gap it is 268 + 20 + 4 = 292.
static_assert(offsetof(MQSD, ResObjectString) == (kPointers64 ? 320 : 292));
static_assert(sizeof(MQSD) == MQSD_LENGTH_1);

// MQSRO: the options of MQSUBRQ. One version.
struct MQSRO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    // Output: how many publications the request causes to be sent, so the 0 in MQSRO_DEFAULT is
    // only a starting value.
    MQLONG NumPubs;
};

inline constexpr MQLONG MQSRO_VERSION_1 = 1;
inline constexpr MQLONG MQSRO_CURRENT_VERSION = MQSRO_VERSION_1;
inline constexpr std::size_t MQSRO_LENGTH_1 = 16;
static_assert(sizeof(MQSRO) == MQSRO_LENGTH_1);

// SubLevel 1 and PubPriority MQPRI_PRIORITY_AS_PUBLISHED, as the MQI's reference gives them.
inline constexpr MQSD MQSD_DEFAULT = {{'S', 'D', ' ', ' '},
                                      MQSD_VERSION_1,
                                      MQSO_NON_DURABLE,
                                      {},
                                      {},
                                      {},
                                      MQEI_UNLIMITED,
                                      MQCHARV_DEFAULT,
                                      MQCHARV_DEFAULT,
                                      MQCHARV_DEFAULT,
                                      {},
                                      MQPRI_PRIORITY_AS_PUBLISHED,
                                      {},
                                      {},
                                      MQCHARV_DEFAULT,
                                      1,
                                      MQCHARV_DEFAULT};

// The blank after SRO is part of the four-character identifier.
inline constexpr MQSRO MQSRO_DEFAULT = {{'S', 'R', 'O', ' '}, MQSRO_VERSION_1, MQSRO_NONE, 0};

} // namespace mq
