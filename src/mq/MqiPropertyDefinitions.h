// SPDX-License-Identifier: Apache-2.0
#pragma once

// Message handles and message properties: the structures of MQCRTMH, MQDLTMH, MQSETMP, MQINQMP and
// MQDLTMP, their constants and reason codes. Included at the end of MqiDefinitions.h.

namespace mq {

// Create-message-handle options (MQCRTMH).
struct MQCMHO {
    // Four characters with no terminating null, so a check must compare exactly four bytes; a C
    // string function would read on into Version.
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
};

// Delete-message-handle options (MQDLTMH).
struct MQDMHO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
};

// Set-property options (MQSETMP): where the property goes, and the encoding and CCSID of its value.
struct MQSMPO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG ValueEncoding;
    MQLONG ValueCCSID;
};

// Inquire-property options (MQINQMP): which property, the wanted form of its value, and outputs.
struct MQIMPO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    // The Requested pair is input and matters when MQIMPO_CONVERT_VALUE is set. The Returned pair
    // is output and tells the form the value came back in, so a caller decodes the value by that
    // pair and not by what it asked for.
    MQLONG RequestedEncoding;
    MQLONG RequestedCCSID;
    MQLONG ReturnedEncoding;
    MQLONG ReturnedCCSID;
    // The eighth four-byte field, which puts ReturnedName at 32, a multiple of 8, so its pointer
    // needs no padding on 64-bit builds. Without it, ReturnedName would start at 28 on 32-bit
    // builds and the later offsets would no longer match.
    MQLONG Reserved1;
    MQCHARV ReturnedName;
    MQCHAR TypeString[8];
};

// Delete-property options (MQDLTMP).
struct MQDMPO {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
};

// Property descriptor: what MQSETMP stores beside a property's value, and MQINQMP returns.
struct MQPD {
    MQCHAR StrucId[4];
    MQLONG Version;
    MQLONG Options;
    MQLONG Support;
    MQLONG Context;
    MQLONG CopyOptions;
};

inline constexpr MQLONG MQCMHO_VERSION_1 = 1;
inline constexpr MQLONG MQCMHO_CURRENT_VERSION = MQCMHO_VERSION_1;
inline constexpr std::size_t MQCMHO_LENGTH_1 = 12;
inline constexpr MQLONG MQCMHO_NONE = 0;
// Zero sets no bit, so the default is recognised by the absence of both options below. Those are
// separate bits, and a caller can pass the contradictory 1 | 2 = 3.
inline constexpr MQLONG MQCMHO_DEFAULT_VALIDATION = 0;
inline constexpr MQLONG MQCMHO_NO_VALIDATION = 1;
inline constexpr MQLONG MQCMHO_VALIDATE = 2;

inline constexpr MQLONG MQDMHO_VERSION_1 = 1;
inline constexpr MQLONG MQDMHO_CURRENT_VERSION = MQDMHO_VERSION_1;
inline constexpr std::size_t MQDMHO_LENGTH_1 = 12;
inline constexpr MQLONG MQDMHO_NONE = 0;

inline constexpr MQLONG MQSMPO_VERSION_1 = 1;
inline constexpr MQLONG MQSMPO_CURRENT_VERSION = MQSMPO_VERSION_1;
inline constexpr std::size_t MQSMPO_LENGTH_1 = 20;
inline constexpr MQLONG MQSMPO_NONE = 0;
// Equal to MQSMPO_NONE, so a bit test for it can't succeed: it applies when none of the four
// placement bits, 1, 2, 4 and 8, is set.
inline constexpr MQLONG MQSMPO_SET_FIRST = 0;
inline constexpr MQLONG MQSMPO_SET_PROP_UNDER_CURSOR = 1;
inline constexpr MQLONG MQSMPO_SET_PROP_AFTER_CURSOR = 2;
inline constexpr MQLONG MQSMPO_APPEND_PROPERTY = 4;
inline constexpr MQLONG MQSMPO_SET_PROP_BEFORE_CURSOR = 8;

inline constexpr MQLONG MQIMPO_VERSION_1 = 1;
inline constexpr MQLONG MQIMPO_CURRENT_VERSION = MQIMPO_VERSION_1;
// Eight four-byte fields make 32, MQCHARV adds 24 with an 8-byte pointer or 20 with a 4-byte one,
// and TypeString adds 8: 64 or 60.
inline constexpr std::size_t MQIMPO_LENGTH_1 = kPointers64 ? 64 : 60;
inline constexpr MQLONG MQIMPO_NONE = 0;
// Also zero: the first property is meant when neither MQIMPO_INQ_NEXT nor
// MQIMPO_INQ_PROP_UNDER_CURSOR is set. The options of this structure that have a bit add up to 2 +
// 4 + 8 + 16 + 32 = 62, so bit 1 belongs to none of them.
inline constexpr MQLONG MQIMPO_INQ_FIRST = 0;
inline constexpr MQLONG MQIMPO_CONVERT_TYPE = 2;
inline constexpr MQLONG MQIMPO_QUERY_LENGTH = 4;
inline constexpr MQLONG MQIMPO_INQ_NEXT = 8;
inline constexpr MQLONG MQIMPO_INQ_PROP_UNDER_CURSOR = 16;
inline constexpr MQLONG MQIMPO_CONVERT_VALUE = 32;

inline constexpr MQLONG MQDMPO_VERSION_1 = 1;
inline constexpr MQLONG MQDMPO_CURRENT_VERSION = MQDMPO_VERSION_1;
inline constexpr std::size_t MQDMPO_LENGTH_1 = 12;
inline constexpr MQLONG MQDMPO_NONE = 0;
inline constexpr MQLONG MQDMPO_DEL_FIRST = 0;
inline constexpr MQLONG MQDMPO_DEL_PROP_UNDER_CURSOR = 1;

inline constexpr MQLONG MQPD_VERSION_1 = 1;
inline constexpr MQLONG MQPD_CURRENT_VERSION = MQPD_VERSION_1;
inline constexpr std::size_t MQPD_LENGTH_1 = 24;
inline constexpr MQLONG MQPD_NONE = 0;
inline constexpr MQLONG MQPD_SUPPORT_OPTIONAL = 1;
inline constexpr MQLONG MQPD_SUPPORT_REQUIRED_IF_LOCAL = 0x400;
inline constexpr MQLONG MQPD_SUPPORT_REQUIRED = 0x100000;
// The three masks split the 32 bits of Support without overlap: bits 0 to 9, 10 to 19 and 20 to
// 31. Each named support value lies in a different one: 1 in the first, 0x400 in the second,
// 0x100000 in the third. A support bit without a name here can therefore still be classed by the
// mask it falls under.
inline constexpr MQLONG MQPD_ACCEPT_UNSUP_MASK = 0x3FF;
inline constexpr MQLONG MQPD_ACCEPT_UNSUP_IF_XMIT_MASK = 0xFFC00;
// The unsigned literal is too large for a signed 32-bit MQLONG, so the cast makes the conversion
// explicit. The result is negative, -1048576; a masked Support value must be compared with zero by
// != and not by >, since the top bit may be set.
inline constexpr MQLONG MQPD_REJECT_UNSUP_MASK = static_cast<MQLONG>(0xFFF00000u);
inline constexpr MQLONG MQPD_NO_CONTEXT = 0;
inline constexpr MQLONG MQPD_USER_CONTEXT = 1;

inline constexpr MQLONG MQCOPY_NONE = 0;
inline constexpr MQLONG MQCOPY_ALL = 1;
inline constexpr MQLONG MQCOPY_FORWARD = 2;
inline constexpr MQLONG MQCOPY_PUBLISH = 4;
inline constexpr MQLONG MQCOPY_REPLY = 8;
inline constexpr MQLONG MQCOPY_REPORT = 16;
// 2 | 4 | 16 = 22. Replies are left out, so a property that should reach them needs MQCOPY_REPLY
// added to this value.
inline constexpr MQLONG MQCOPY_DEFAULT = MQCOPY_FORWARD | MQCOPY_PUBLISH | MQCOPY_REPORT;

// Property types. MQTYPE_AS_SET asks MQINQMP for the type the property was set with.
inline constexpr MQLONG MQTYPE_AS_SET = 0;
inline constexpr MQLONG MQTYPE_NULL = 2;
inline constexpr MQLONG MQTYPE_BOOLEAN = 4;
inline constexpr MQLONG MQTYPE_BYTE_STRING = 8;
inline constexpr MQLONG MQTYPE_INT8 = 16;
inline constexpr MQLONG MQTYPE_INT16 = 32;
inline constexpr MQLONG MQTYPE_INT32 = 64;
// A second name for the same number: a switch with cases for both MQTYPE_LONG and MQTYPE_INT32
// does not compile.
inline constexpr MQLONG MQTYPE_LONG = MQTYPE_INT32;
inline constexpr MQLONG MQTYPE_INT64 = 128;
inline constexpr MQLONG MQTYPE_FLOAT32 = 256;
inline constexpr MQLONG MQTYPE_FLOAT64 = 512;
inline constexpr MQLONG MQTYPE_STRING = 1024;

// A length to be found from the terminator, not a size. It must be handled before any arithmetic
// or copy that uses the length, and kept apart from 0, which is a real, empty string.
inline constexpr MQLONG MQVL_NULL_TERMINATED = -1;
inline constexpr MQLONG MQVL_EMPTY_STRING = 0;
inline constexpr MQLONG MQ_MAX_PROPERTY_NAME_LENGTH = 4095;

// The encodings of numbers in a property value: integers in the low four bits, floats in bits 8
// to 11. MQENC_NATIVE is reversed (little-endian) integers and reversed IEEE floats.
inline constexpr MQLONG MQENC_INTEGER_MASK = 0x0F;
inline constexpr MQLONG MQENC_INTEGER_NORMAL = 0x01;
inline constexpr MQLONG MQENC_INTEGER_REVERSED = 0x02;
// Mask first, then compare the whole field. An encoding of 0x222 gives 0x02 through the integer
// mask and 0x200 through this one, so both are reversed. A mere bit test for 0x200 would also
// accept 0x300, which is a different float field.
inline constexpr MQLONG MQENC_FLOAT_MASK = 0xF00;
inline constexpr MQLONG MQENC_FLOAT_IEEE_NORMAL = 0x100;
inline constexpr MQLONG MQENC_FLOAT_IEEE_REVERSED = 0x200;

// Where MQGET puts a message's properties.
inline constexpr MQLONG MQGMO_PROPERTIES_AS_Q_DEF = 0;
// These four bits together are 0x1E000000. MQGMO_PROPERTIES_AS_Q_DEF applies when a get's options
// have none of them.
inline constexpr MQLONG MQGMO_PROPERTIES_FORCE_MQRFH2 = 0x2000000;
inline constexpr MQLONG MQGMO_NO_PROPERTIES = 0x4000000;
inline constexpr MQLONG MQGMO_PROPERTIES_IN_HANDLE = 0x8000000;
inline constexpr MQLONG MQGMO_PROPERTIES_COMPATIBILITY = 0x10000000;

inline constexpr MQLONG MQRC_PROPERTY_NAME_ERROR = 2442;
inline constexpr MQLONG MQRC_HMSG_ERROR = 2460;
inline constexpr MQLONG MQRC_CMHO_ERROR = 2461;
// The reasons for a bad options structure are not one range: 2461 to 2464 cover four of them,
// while MQDMPO and MQPD have 2481 and 2482. Code that groups them must name each.
inline constexpr MQLONG MQRC_DMHO_ERROR = 2462;
inline constexpr MQLONG MQRC_SMPO_ERROR = 2463;
inline constexpr MQLONG MQRC_IMPO_ERROR = 2464;
inline constexpr MQLONG MQRC_PROPERTY_NAME_TOO_BIG = 2465;
inline constexpr MQLONG MQRC_PROP_VALUE_NOT_CONVERTED = 2466;
inline constexpr MQLONG MQRC_PROP_TYPE_NOT_SUPPORTED = 2467;
inline constexpr MQLONG MQRC_PROPERTY_VALUE_TOO_BIG = 2469;
inline constexpr MQLONG MQRC_PROP_CONV_NOT_SUPPORTED = 2470;
inline constexpr MQLONG MQRC_PROPERTY_NOT_AVAILABLE = 2471;
inline constexpr MQLONG MQRC_PROP_NUMBER_FORMAT_ERROR = 2472;
inline constexpr MQLONG MQRC_PROPERTY_TYPE_ERROR = 2473;
inline constexpr MQLONG MQRC_PROPERTIES_TOO_BIG = 2478;
inline constexpr MQLONG MQRC_DMPO_ERROR = 2481;
inline constexpr MQLONG MQRC_PD_ERROR = 2482;
inline constexpr MQLONG MQRC_MIXED_CONTENT_NOT_ALLOWED = 2498;
inline constexpr MQLONG MQRC_PROPERTY_NAME_LENGTH_ERR = 2513;

// These structures cross the MQI's binary interface, so a changed field or packing must stop the
// build. The lengths are written as numbers and not taken from sizeof, which would make the check
// prove nothing. Here 4 + 4 + 4 = 12 also confirms that MQLONG has four bytes.
static_assert(sizeof(MQCMHO) == MQCMHO_LENGTH_1);
static_assert(sizeof(MQDMHO) == MQDMHO_LENGTH_1);
static_assert(sizeof(MQSMPO) == MQSMPO_LENGTH_1);
static_assert(offsetof(MQIMPO, ReturnedName) == 32);
// ReturnedName's 24 or 20 bytes after offset 32. Together with the size check below, this shows
// that no padding follows TypeString.
static_assert(offsetof(MQIMPO, TypeString) == (kPointers64 ? 56 : 52));
static_assert(sizeof(MQIMPO) == MQIMPO_LENGTH_1);
static_assert(sizeof(MQDMPO) == MQDMPO_LENGTH_1);
static_assert(sizeof(MQPD) == MQPD_LENGTH_1);

// The identifier is spelled as single characters because the literal "CMHO" has a fifth one, its
// null, which C++ does not let a four-character array take.
inline constexpr MQCMHO MQCMHO_DEFAULT = {
    {'C', 'M', 'H', 'O'}, MQCMHO_VERSION_1, MQCMHO_DEFAULT_VALIDATION};
inline constexpr MQDMHO MQDMHO_DEFAULT = {{'D', 'M', 'H', 'O'}, MQDMHO_VERSION_1, MQDMHO_NONE};
inline constexpr MQSMPO MQSMPO_DEFAULT = {
    {'S', 'M', 'P', 'O'}, MQSMPO_VERSION_1, MQSMPO_SET_FIRST, MQENC_NATIVE, MQCCSI_APPL};
// The values go by position. Most neighbours are MQLONGs, so two swapped values would still
// compile; keep the order of the members. The Returned fields are only starting values for the
// call to overwrite.
inline constexpr MQIMPO MQIMPO_DEFAULT = {{'I', 'M', 'P', 'O'},
                                          MQIMPO_VERSION_1,
                                          MQIMPO_INQ_FIRST,
                                          MQENC_NATIVE,
                                          MQCCSI_APPL,
                                          MQENC_NATIVE,
                                          0,
                                          0,
                                          MQCHARV_DEFAULT,
                                          {}};
inline constexpr MQDMPO MQDMPO_DEFAULT = {{'D', 'M', 'P', 'O'}, MQDMPO_VERSION_1, MQDMPO_DEL_FIRST};
// The two-letter identifier is filled up to four with blanks, not nulls, and a comparison has to
// include them.
inline constexpr MQPD MQPD_DEFAULT = {{'P', 'D', ' ', ' '},  MQPD_VERSION_1,  MQPD_NONE,
                                      MQPD_SUPPORT_OPTIONAL, MQPD_NO_CONTEXT, MQCOPY_DEFAULT};

} // namespace mq
