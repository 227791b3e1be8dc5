// SPDX-License-Identifier: Apache-2.0
#include "mq/MqiDefinitions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

using namespace mq;

namespace {

// The published layouts of the version-1 structures, field by field. A loaded MQI library reads
// and writes these bytes directly, so every offset, length and element type must match.

enum class FieldType { Long, Chars, Bytes, Other };

// Classifies a member by its exact type, not just its size. A long is not the same type as a
// 32-bit int, so it would give Other. Plain char and unsigned char are distinct types too, which
// separates text such as ObjectName from binary fields such as MsgId.
template <typename T> constexpr FieldType fieldType()
{
    if constexpr (std::is_same_v<T, std::int32_t>)
        return FieldType::Long;
    else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>)
        return FieldType::Chars;
    else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, unsigned char>)
        return FieldType::Bytes;
    else
        return FieldType::Other;
}

// One row of the layout table: the published offset, length and type first, then what the compiler
// made of the same member. The macro below fills the members by position, so their order must
// match it.
struct Field {
    const char* structure;
    const char* name;
    std::size_t offset;
    std::size_t length;
    FieldType type;
    std::size_t actualOffset;
    std::size_t actualLength;
    FieldType actualType;
};

// Takes the name and all three measurements from the same member, so a row cannot name one field
// and measure another, and a misspelt field does not compile. Only OFFSET, LENGTH and TYPE are
// typed in by hand.
#define TWINFEED_FIELD(S, F, OFFSET, LENGTH, TYPE)                                                 \
    Field                                                                                          \
    {                                                                                              \
#S, #F, OFFSET, LENGTH, FieldType::TYPE, offsetof(S, F), sizeof(S::F),                     \
            fieldType < decltype(S::F)>()                                                          \
    }

// Within a structure each offset is the previous offset plus the previous length: ObjectName in
// MQOD starts at 12 and is 48 long, so ObjectQMgrName starts at 60. Every field needs exactly one
// row, because the size test adds up the lengths and fieldAt searches the same table.
const Field kFields[] = {
    TWINFEED_FIELD(MQOD, StrucId, 0, 4, Chars),
    TWINFEED_FIELD(MQOD, Version, 4, 4, Long),
    TWINFEED_FIELD(MQOD, ObjectType, 8, 4, Long),
    TWINFEED_FIELD(MQOD, ObjectName, 12, 48, Chars),
    TWINFEED_FIELD(MQOD, ObjectQMgrName, 60, 48, Chars),
    TWINFEED_FIELD(MQOD, DynamicQName, 108, 48, Chars),
    TWINFEED_FIELD(MQOD, AlternateUserId, 156, 12, Chars),

    TWINFEED_FIELD(MQMD, StrucId, 0, 4, Chars),
    TWINFEED_FIELD(MQMD, Version, 4, 4, Long),
    TWINFEED_FIELD(MQMD, Report, 8, 4, Long),
    TWINFEED_FIELD(MQMD, MsgType, 12, 4, Long),
    TWINFEED_FIELD(MQMD, Expiry, 16, 4, Long),
    TWINFEED_FIELD(MQMD, Feedback, 20, 4, Long),
    TWINFEED_FIELD(MQMD, Encoding, 24, 4, Long),
    TWINFEED_FIELD(MQMD, CodedCharSetId, 28, 4, Long),
    TWINFEED_FIELD(MQMD, Format, 32, 8, Chars),
    TWINFEED_FIELD(MQMD, Priority, 40, 4, Long),
    TWINFEED_FIELD(MQMD, Persistence, 44, 4, Long),
    TWINFEED_FIELD(MQMD, MsgId, 48, 24, Bytes),
    TWINFEED_FIELD(MQMD, CorrelId, 72, 24, Bytes),
    TWINFEED_FIELD(MQMD, BackoutCount, 96, 4, Long),
    TWINFEED_FIELD(MQMD, ReplyToQ, 100, 48, Chars),
    TWINFEED_FIELD(MQMD, ReplyToQMgr, 148, 48, Chars),
    TWINFEED_FIELD(MQMD, UserIdentifier, 196, 12, Chars),
    TWINFEED_FIELD(MQMD, AccountingToken, 208, 32, Bytes),
    TWINFEED_FIELD(MQMD, ApplIdentityData, 240, 32, Chars),
    TWINFEED_FIELD(MQMD, PutApplType, 272, 4, Long),
    TWINFEED_FIELD(MQMD, PutApplName, 276, 28, Chars),
    TWINFEED_FIELD(MQMD, PutDate, 304, 8, Chars),
    TWINFEED_FIELD(MQMD, PutTime, 312, 8, Chars),
    TWINFEED_FIELD(MQMD, ApplOriginData, 320, 4, Chars),

    TWINFEED_FIELD(MQGMO, StrucId, 0, 4, Chars),
    TWINFEED_FIELD(MQGMO, Version, 4, 4, Long),
    TWINFEED_FIELD(MQGMO, Options, 8, 4, Long),
    TWINFEED_FIELD(MQGMO, WaitInterval, 12, 4, Long),
    TWINFEED_FIELD(MQGMO, Signal1, 16, 4, Long),
    TWINFEED_FIELD(MQGMO, Signal2, 20, 4, Long),
    TWINFEED_FIELD(MQGMO, ResolvedQName, 24, 48, Chars),

    TWINFEED_FIELD(MQPMO, StrucId, 0, 4, Chars),
    TWINFEED_FIELD(MQPMO, Version, 4, 4, Long),
    TWINFEED_FIELD(MQPMO, Options, 8, 4, Long),
    TWINFEED_FIELD(MQPMO, Timeout, 12, 4, Long),
    TWINFEED_FIELD(MQPMO, Context, 16, 4, Long),
    TWINFEED_FIELD(MQPMO, KnownDestCount, 20, 4, Long),
    TWINFEED_FIELD(MQPMO, UnknownDestCount, 24, 4, Long),
    TWINFEED_FIELD(MQPMO, InvalidDestCount, 28, 4, Long),
    TWINFEED_FIELD(MQPMO, ResolvedQName, 32, 48, Chars),
    TWINFEED_FIELD(MQPMO, ResolvedQMgrName, 80, 48, Chars),
};

#undef TWINFEED_FIELD

// Runs once for each row of kFields, so one misplaced field is reported by its own name.
class FieldLayout : public testing::TestWithParam<Field> {};

TEST_P(FieldLayout, MatchesThePublishedLayout)
{
    const Field& field = GetParam();
    // The three checks do not stop at the first failure. A field with the wrong length usually
    // shifts those after it, and the rows together show where the shift begins.
    EXPECT_EQ(field.actualOffset, field.offset);
    EXPECT_EQ(field.actualLength, field.length);
    EXPECT_EQ(field.actualType, field.type);
}

INSTANTIATE_TEST_SUITE_P(VersionOne, FieldLayout, testing::ValuesIn(kFields),
                         [](const testing::TestParamInfo<Field>& param) {
                             // Test names must be unique within the suite. StrucId and Version
                             // occur in all four structures, so the structure's name goes in
                             // front, as in MQOD_StrucId.
                             return std::string(param.param.structure) + "_" + param.param.name;
                         });

// The byte image of a structure: a published initial value written byte by byte at the published
// offsets, with integers little-endian (MQENC_NATIVE 546 on x86 and x86-64), everything else 0.
class Image {
public:
    // Everything starts as zero, so a table entry needs to write only the bytes that are not zero.
    explicit Image(std::size_t size) : m_bytes(size, 0) {}

    // Copies the characters alone, with no terminator or padding: "AMQ.*" at 108 sets five bytes
    // and leaves the other 43 of the field at zero. Blanks that belong to a value must be in the
    // text. The range must lie inside the image, as nothing here checks it. Returning the image
    // lets the writes be chained.
    Image& text(std::size_t offset, std::string_view value)
    {
        std::memcpy(m_bytes.data() + offset, value.data(), value.size());
        return *this;
    }

    // Writes four bytes, lowest first, by shifting, so the result does not depend on the byte
    // order of the machine. 546 is 0x222 and becomes 22 02 00 00; -1 becomes four bytes of FF.
    Image& number(std::size_t offset, std::int32_t value)
    {
        // Going through the unsigned type gives the two's complement bits, so the shifts work on a
        // plain bit pattern for negative values as well.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
        return *this;
    }

    // The reference is valid only as long as the image. In the table below the image is a
    // temporary, but the vector is copied within the same expression.
    const std::vector<unsigned char>& bytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
};

// Reads the object as it lies in memory, which unsigned char pointers are allowed to do for any
// type. Padding would be copied too, if a structure had some.
template <typename S> std::vector<unsigned char> bytesOf(const S& value)
{
    const auto* first = reinterpret_cast<const unsigned char*>(&value);
    return {first, first + sizeof value};
}

struct InitialValue {
    const char* structure;
    std::vector<unsigned char> actual;
    std::vector<unsigned char> expected;
};

// Each entry pairs the bytes of a real default with an image built independently of the structure,
// from numeric offsets. Unnamed numbers can be looked up in kFields: 8 in MQOD is ObjectType, and
// 12 in MQPMO is Timeout. The zeros written out for MQMD change nothing in the image; they record
// that the value is a chosen one.
const InitialValue kInitialValues[] = {
    {"MQOD", bytesOf(MQOD_DEFAULT),
     Image(168).text(0, "OD  ").number(4, 1).number(8, 1).text(108, "AMQ.*").bytes()},
    {"MQMD", bytesOf(MQMD_DEFAULT),
     Image(324)
         .text(0, "MD  ")
         .number(4, 1)   // Version
         .number(8, 0)   // Report: MQRO_NONE
         .number(12, 8)  // MsgType: MQMT_DATAGRAM
         .number(16, -1) // Expiry: MQEI_UNLIMITED
         .number(20, 0)  // Feedback: MQFB_NONE
         .number(24, 546)
         .number(28, 0) // CodedCharSetId: MQCCSI_Q_MGR
         .text(32, "        ")
         .number(40, -1) // Priority: MQPRI_PRIORITY_AS_Q_DEF
         .number(44, 2)  // Persistence: MQPER_PERSISTENCE_AS_Q_DEF
         .bytes()},
    {"MQGMO", bytesOf(MQGMO_DEFAULT), Image(72).text(0, "GMO ").number(4, 1).bytes()},
    {"MQPMO", bytesOf(MQPMO_DEFAULT),
     Image(128).text(0, "PMO ").number(4, 1).number(12, -1).bytes()},
};

// The field that holds a byte, for a readable failure.
std::string fieldAt(std::string_view structure, std::size_t offset)
{
    // The range is half open, so a byte on a border belongs to the later field: byte 59 of MQOD is
    // in ObjectName and byte 60 in ObjectQMgrName. The structure names are compared as text
    // because one side is a string_view.
    for (const Field& field : kFields) {
        if (field.structure == structure && offset >= field.offset &&
            offset < field.offset + field.length)
            return std::string(field.structure) + "." + field.name;
    }
    // Reached when no row covers the byte, which also happens if a field was left out of kFields.
    return "padding";
}

// Runs once for each structure, and the instantiation below uses the structure's name as the test
// name.
class InitialValues : public testing::TestWithParam<InitialValue> {};

TEST_P(InitialValues, AreThePublishedDefaultsByteForByte)
{
    const InitialValue& value = GetParam();
    // Fatal on a mismatch, because the loop indexes both vectors by the length of the first.
    ASSERT_EQ(value.actual.size(), value.expected.size());
    for (std::size_t i = 0; i < value.actual.size(); ++i) {
        // The casts make a failure print numbers; unsigned char would be printed as a character.
        // The loop goes on after a mismatch, so all differing bytes are listed with their fields.
        EXPECT_EQ(int(value.actual[i]), int(value.expected[i]))
            << "byte " << i << " of " << fieldAt(value.structure, i);
    }
}

INSTANTIATE_TEST_SUITE_P(VersionOne, InitialValues, testing::ValuesIn(kInitialValues),
                         [](const testing::TestParamInfo<InitialValue>& param) {
                             return std::string(param.param.structure);
                         });

// Compares each size with the published one, then adds up the listed field lengths. For MQGMO that
// is six fields of 4 and one of 48, which makes 72. A smaller sum means padding or a missing row,
// a larger one a row entered twice.
TEST(StructureSize, IsTheVersionOneLengthAndEveryByteBelongsToAField)
{
    const struct {
        const char* structure;
        std::size_t size;
        std::size_t published;
    } sizes[] = {{"MQOD", sizeof(MQOD), 168},
                 {"MQMD", sizeof(MQMD), 324},
                 {"MQGMO", sizeof(MQGMO), 72},
                 {"MQPMO", sizeof(MQPMO), 128}};
    for (const auto& s : sizes) {
        EXPECT_EQ(s.size, s.published) << s.structure;
        std::size_t covered = 0;
        for (const Field& field : kFields) {
            // The string_view is needed here: both names are plain character pointers, and
            // comparing those directly would compare addresses instead of text.
            if (std::string_view(field.structure) == s.structure)
                covered += field.length;
        }
        EXPECT_EQ(covered, s.published) << s.structure << ": the fields do not fill it";
    }
}

// The values the relay passes to the MQI: a wrong one would reach a real queue manager unnoticed.
TEST(Constants, HaveTheirPublishedValues)
{
    // The name is kept beside the value because the loop below checks bare numbers, and a failure
    // would otherwise not say which constant is wrong.
    const struct {
        const char* name;
        MQLONG value;
        MQLONG published;
    } constants[] = {
        {"MQCC_OK", MQCC_OK, 0},
        {"MQCC_WARNING", MQCC_WARNING, 1},
        {"MQCC_FAILED", MQCC_FAILED, 2},
        {"MQOO_INPUT_AS_Q_DEF", MQOO_INPUT_AS_Q_DEF, 1},
        {"MQOO_BROWSE", MQOO_BROWSE, 8},
        {"MQOO_OUTPUT", MQOO_OUTPUT, 16},
        {"MQGMO_NO_WAIT", MQGMO_NO_WAIT, 0},
        {"MQGMO_WAIT", MQGMO_WAIT, 1},
        {"MQGMO_BROWSE_FIRST", MQGMO_BROWSE_FIRST, 16},
        {"MQGMO_BROWSE_NEXT", MQGMO_BROWSE_NEXT, 32},
        {"MQGMO_ACCEPT_TRUNCATED_MSG", MQGMO_ACCEPT_TRUNCATED_MSG, 64},
        {"MQPMO_NEW_MSG_ID", MQPMO_NEW_MSG_ID, 64},
        {"MQCO_NONE", MQCO_NONE, 0},
        {"MQHC_UNUSABLE_HCONN", MQHC_UNUSABLE_HCONN, -1},
        {"MQHO_UNUSABLE_HOBJ", MQHO_UNUSABLE_HOBJ, -1},
        {"MQWI_UNLIMITED", MQWI_UNLIMITED, -1},
        {"MQENC_NATIVE", MQENC_NATIVE, 546},
    };
    for (const auto& c : constants)
        EXPECT_EQ(c.value, c.published) << c.name;
    // Format names are fixed at 8 characters and filled with blanks, so the length is given
    // explicitly and the blanks are compared too. MQSTR has five letters and needs three of them.
    EXPECT_EQ(std::string_view(MQFMT_STRING, MQ_FORMAT_LENGTH), "MQSTR   ");
    EXPECT_EQ(std::string_view(MQFMT_NONE, MQ_FORMAT_LENGTH), "        ");
}

// One expected pair of code and name. The code alone serves as the test name, so it must not occur
// twice in the list.
struct Reason {
    MQLONG code;
    const char* name;
};

class ReasonName : public testing::TestWithParam<Reason> {};

TEST_P(ReasonName, NamesTheCode)
{
    const Reason& reason = GetParam();
    // A code without a name gives null, so the test ends here before the name is used.
    ASSERT_NE(reasonName(reason.code), nullptr);
    EXPECT_STREQ(reasonName(reason.code), reason.name);
    // The text puts the number after the name, so 2033 reads "MQRC_NO_MSG_AVAILABLE (2033)".
    EXPECT_EQ(reasonText(reason.code),
              std::string(reason.name) + " (" + std::to_string(reason.code) + ")");
}

// The reasons the relay and the operator meet on the six calls.
INSTANTIATE_TEST_SUITE_P(
    RelayReasons, ReasonName,
    testing::Values(
        Reason{0, "MQRC_NONE"}, Reason{2002, "MQRC_ALREADY_CONNECTED"},
        Reason{2005, "MQRC_BUFFER_LENGTH_ERROR"}, Reason{2009, "MQRC_CONNECTION_BROKEN"},
        Reason{2010, "MQRC_DATA_LENGTH_ERROR"}, Reason{2016, "MQRC_GET_INHIBITED"},
        Reason{2018, "MQRC_HCONN_ERROR"}, Reason{2019, "MQRC_HOBJ_ERROR"},
        Reason{2030, "MQRC_MSG_TOO_BIG_FOR_Q"}, Reason{2033, "MQRC_NO_MSG_AVAILABLE"},
        Reason{2035, "MQRC_NOT_AUTHORIZED"}, Reason{2036, "MQRC_NOT_OPEN_FOR_BROWSE"},
        Reason{2037, "MQRC_NOT_OPEN_FOR_INPUT"}, Reason{2039, "MQRC_NOT_OPEN_FOR_OUTPUT"},
        Reason{2042, "MQRC_OBJECT_IN_USE"}, Reason{2046, "MQRC_OPTIONS_ERROR"},
        Reason{2051, "MQRC_PUT_INHIBITED"}, Reason{2053, "MQRC_Q_FULL"},
        Reason{2055, "MQRC_Q_NOT_EMPTY"},
        Reason{2058, "MQRC_Q_MGR_NAME_ERROR"}, Reason{2059, "MQRC_Q_MGR_NOT_AVAILABLE"},
        Reason{2079, "MQRC_TRUNCATED_MSG_ACCEPTED"}, Reason{2080, "MQRC_TRUNCATED_MSG_FAILED"},
        Reason{2085, "MQRC_UNKNOWN_OBJECT_NAME"}, Reason{2161, "MQRC_Q_MGR_QUIESCING"},
        Reason{2162, "MQRC_Q_MGR_STOPPING"}, Reason{2195, "MQRC_UNEXPECTED_ERROR"}),
    [](const testing::TestParamInfo<Reason>& param) { return std::to_string(param.param.code); });

// An unknown code is an ordinary case: reasonName answers null, which callers have to check, while
// reasonText still gives a usable text holding the number. The negative code shows that values
// below the known range are handled in the same way.
TEST(ReasonName, IsAbsentForACodeWithoutAName)
{
    EXPECT_EQ(reasonName(1234), nullptr);
    EXPECT_EQ(reasonName(-1), nullptr);
    EXPECT_EQ(reasonText(1234), "reason 1234");
}

} // namespace
