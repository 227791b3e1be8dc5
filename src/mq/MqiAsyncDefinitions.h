// SPDX-License-Identifier: Apache-2.0
#pragma once

// Asynchronous consumption: MQCB registers callbacks, MQCTL starts and stops their delivery.
// Included at the end of MqiDefinitions.h.

#include "mq/MqiDefinitions.h"

#include <cstddef>

namespace mq {

// The callback: connection, message descriptor (MQMD), get options (MQGMO), message data and the
// callback context (MQCBC). The descriptor and options are nullptr in calls without a message.
struct MQCBC;
using MQCB_FUNCTION = void(MQHCONN Hconn, PMQVOID MsgDesc, PMQVOID GetMsgOpts, PMQVOID Buffer,
                           MQCBC* Context);

// What a caller passes to MQCB to describe its callback. In 64-bit builds the name ends at 160 and
// MaxMsgLength at 164; padding to the 8-byte pointer alignment makes 168. With 4-byte pointers the
// fields end at 156 and need no padding.
struct MQCBD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG CallbackType;
    MQLONG Options;
    MQPTR CallbackArea;
    // Held as an untyped pointer, so it must be cast back to exactly this function type before it
    // is called.
    MQPTR CallbackFunction; // an MQCB_FUNCTION
    MQCHAR CallbackName[128];
    MQLONG MaxMsgLength;
};

// What the callback receives about the call. CallType says why it was called and so has to be
// looked at before the message arguments are used.
struct MQCBC {
    MQCHAR StrucId[4];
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
    // Read this field only when Version is at least 2; a version-1 context ends just before it.
    MQLONG ReconnectDelay; // version 2
};

// The four leading 4-byte fields put ConnectionArea at offset 16, aligned for either pointer size,
// so there is no hidden padding.
struct MQCTLO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Reserved;
    MQPTR ConnectionArea;
};

inline constexpr MQLONG MQCBD_VERSION_1 = 1;
inline constexpr MQLONG MQCBD_CURRENT_VERSION = 1;
// Not a length but a marker, so test for it before comparing MaxMsgLength with a message's size.
inline constexpr MQLONG MQCBD_FULL_MSG_LENGTH = -1;
inline constexpr MQLONG MQCBC_VERSION_1 = 1;
inline constexpr MQLONG MQCBC_VERSION_2 = 2;
inline constexpr MQLONG MQCBC_CURRENT_VERSION = 2;
inline constexpr MQLONG MQCTLO_VERSION_1 = 1;
inline constexpr MQLONG MQCTLO_CURRENT_VERSION = 1;

inline constexpr std::size_t MQCBD_LENGTH_1 = kPointers64 ? 168 : 156;
inline constexpr std::size_t MQCBC_LENGTH_1 = kPointers64 ? 56 : 48;
inline constexpr std::size_t MQCBC_LENGTH_2 = kPointers64 ? 64 : 52;
inline constexpr std::size_t MQCTLO_LENGTH_1 = kPointers64 ? 24 : 20;
static_assert(sizeof(MQCBD) == MQCBD_LENGTH_1);
// There is no separate version-1 structure, so its length is checked as the offset of the first
// field that version 2 adds.
static_assert(offsetof(MQCBC, ReconnectDelay) == MQCBC_LENGTH_1);
static_assert(sizeof(MQCBC) == MQCBC_LENGTH_2);
static_assert(sizeof(MQCTLO) == MQCTLO_LENGTH_1);

// MQCBD.CallbackType
inline constexpr MQLONG MQCBT_MESSAGE_CONSUMER = 1;
inline constexpr MQLONG MQCBT_EVENT_HANDLER = 2;

// MQCBD.Options
inline constexpr MQLONG MQCBDO_NONE = 0;
// These are bits to be combined with |, while the MQCBCT_ call types below are plain numbers. The
// two sets do not match: the stop call is 4 here and 2 there.
inline constexpr MQLONG MQCBDO_START_CALL = 1;
inline constexpr MQLONG MQCBDO_STOP_CALL = 4;
inline constexpr MQLONG MQCBDO_REGISTER_CALL = 0x100;
inline constexpr MQLONG MQCBDO_DEREGISTER_CALL = 0x200;
inline constexpr MQLONG MQCBDO_FAIL_IF_QUIESCING = 0x2000;
inline constexpr MQLONG MQCBDO_EVENT_CALL = 0x4000;
inline constexpr MQLONG MQCBDO_MC_EVENT_CALL = 0x8000;

// MQCBC.CallType
inline constexpr MQLONG MQCBCT_START_CALL = 1;
inline constexpr MQLONG MQCBCT_STOP_CALL = 2;
inline constexpr MQLONG MQCBCT_REGISTER_CALL = 3;
inline constexpr MQLONG MQCBCT_DEREGISTER_CALL = 4;
inline constexpr MQLONG MQCBCT_EVENT_CALL = 5;
inline constexpr MQLONG MQCBCT_MSG_REMOVED = 6;
inline constexpr MQLONG MQCBCT_MSG_NOT_REMOVED = 7;
inline constexpr MQLONG MQCBCT_MC_EVENT_CALL = 8;

// MQCBC.State
inline constexpr MQLONG MQCS_NONE = 0;
inline constexpr MQLONG MQCS_SUSPENDED_TEMPORARY = 1;
inline constexpr MQLONG MQCS_SUSPENDED_USER_ACTION = 2;
inline constexpr MQLONG MQCS_SUSPENDED = 3;
inline constexpr MQLONG MQCS_STOPPED = 4;

// MQCBC.Flags and ReconnectDelay
inline constexpr MQLONG MQCBCF_NONE = 0;
inline constexpr MQLONG MQCBCF_READA_BUFFER_EMPTY = 1;
// Both are special values of ReconnectDelay; a negative one must not be used as a time to wait.
inline constexpr MQLONG MQRD_NO_RECONNECT = -1;
inline constexpr MQLONG MQRD_NO_DELAY = 0;

// MQCTLO.Options
inline constexpr MQLONG MQCTLO_NONE = 0;
inline constexpr MQLONG MQCTLO_THREAD_AFFINITY = 1;
inline constexpr MQLONG MQCTLO_FAIL_IF_QUIESCING = 0x2000;

// The MQOP_* operations of MQCB and MQCTL are in MqiDefinitions.h.

inline constexpr MQLONG MQRC_CBD_ERROR = 2444;
inline constexpr MQLONG MQRC_CTLO_ERROR = 2445;
inline constexpr MQLONG MQRC_NO_CALLBACKS_ACTIVE = 2446;
inline constexpr MQLONG MQRC_CALLBACK_NOT_REGISTERED = 2448;
inline constexpr MQLONG MQRC_CALLBACK_TYPE_ERROR = 2483;
inline constexpr MQLONG MQRC_CBD_OPTIONS_ERROR = 2484;
inline constexpr MQLONG MQRC_MAX_MSG_LENGTH_ERROR = 2485;
inline constexpr MQLONG MQRC_CALLBACK_ROUTINE_ERROR = 2486;
inline constexpr MQLONG MQRC_CALLBACK_LINK_ERROR = 2487;
inline constexpr MQLONG MQRC_OPERATION_ERROR = 2488;
inline constexpr MQLONG MQRC_HCONN_ASYNC_ACTIVE = 2500;
inline constexpr MQLONG MQRC_CONNECTION_SUSPENDED = 2521;
inline constexpr MQLONG MQRC_CONNECTION_STOPPED = 2528;

// The initialisers are positional and must follow the member order of MQCBD. The two null pointers
// are CallbackArea and CallbackFunction, so a caller has to name its callback before registering
// with a copy of this.
inline constexpr MQCBD MQCBD_DEFAULT = {{'C', 'B', 'D', ' '},
                                        MQCBD_VERSION_1,
                                        MQCBT_MESSAGE_CONSUMER,
                                        MQCBDO_NONE,
                                        nullptr,
                                        nullptr,
                                        {},
                                        MQCBD_FULL_MSG_LENGTH};
// The identifier fills its four characters with no terminating NUL, so compare it by length and
// not as a C string.
inline constexpr MQCTLO MQCTLO_DEFAULT = {
    {'C', 'T', 'L', 'O'}, MQCTLO_VERSION_1, MQCTLO_NONE, 0, nullptr};

} // namespace mq
