// SPDX-License-Identifier: Apache-2.0
#include "qmgr/MessagePropertyConversion.h"

#include "qmgr/MessageProperties.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qmgr {

using namespace mq;

namespace {

// The byte size of a number type; 0 for the others.
std::size_t numberSize(MQLONG type)
{
    // These sizes also decide what is treated as a number: storedValue() demands exactly this
    // length, and returnedValue() reorders bytes where it is not 0. A new number type belongs
    // here, in isInteger() or isFloat(), and in isPropertyType().
    switch (type) {
    case MQTYPE_INT8: return 1;
    case MQTYPE_INT16: return 2;
    case MQTYPE_INT32:
    case MQTYPE_FLOAT32: return 4;
    case MQTYPE_INT64:
    case MQTYPE_FLOAT64: return 8;
    default: return 0;
    }
}

bool isInteger(MQLONG type)
{
    return type == MQTYPE_INT8 || type == MQTYPE_INT16 || type == MQTYPE_INT32 ||
           type == MQTYPE_INT64;
}

bool isFloat(MQLONG type)
{
    return type == MQTYPE_FLOAT32 || type == MQTYPE_FLOAT64;
}

// Whether numbers of this type come big-endian in that encoding.
bool bigEndian(MQLONG type, MQLONG encoding)
{
    // Integers and floats have separate bits in the encoding, so a caller may have one big-endian
    // and the other little-endian.
    if (isFloat(type))
        return (encoding & MQENC_FLOAT_MASK) == MQENC_FLOAT_IEEE_NORMAL;
    return (encoding & MQENC_INTEGER_MASK) == MQENC_INTEGER_NORMAL;
}

// Bytes of a number as the caller gave them (or wants them) from and to the stored little-endian
// form.
std::string reordered(const char* bytes, std::size_t size, bool reverse)
{
    std::string out(bytes, size);
    // Reversing is its own inverse, which is why one function serves both directions.
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

// Takes up to 8 bytes; a shorter value is zero-extended, and integerOf() sees to the sign.
std::uint64_t readLittleEndian(const std::string& value)
{
    std::uint64_t bits = 0;
    for (std::size_t i = value.size(); i-- > 0;)
        bits = (bits << 8) | static_cast<unsigned char>(value[i]);
    return bits;
}

std::string littleEndian(std::uint64_t bits, std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(bits >> (8 * i));
    return out;
}

std::int64_t integerOf(const std::string& value)
{
    const std::size_t bits = value.size() * 8;
    std::uint64_t raw = readLittleEndian(value);
    // Bytes FE FF read as 0xFFFE with bits = 16; the top bit is set, so the upper 48 bits are
    // filled and the result is -2. The test for 64 comes first because a shift by the full width
    // is undefined.
    if (bits < 64 && (raw >> (bits - 1)) & 1)
        raw |= ~std::uint64_t{0} << bits; // sign-extended
    return static_cast<std::int64_t>(raw);
}

double floatOf(const MessageProperty& property)
{
    if (property.type == MQTYPE_FLOAT32)
        return std::bit_cast<float>(static_cast<std::uint32_t>(readLittleEndian(property.value)));
    return std::bit_cast<double>(readLittleEndian(property.value));
}

bool fits(std::int64_t value, MQLONG type)
{
    const std::size_t bits = numberSize(type) * 8;
    // The limit below would overflow for 64 bits, and any std::int64_t fits there anyway. For
    // MQTYPE_INT8 the limit is 128, so -128 to 127 pass.
    if (bits == 64)
        return true;
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    return value >= -limit && value < limit;
}

// Keeps the low bytes only, so the caller must have checked fits() where the target may be too
// small.
std::string storedInteger(std::int64_t value, MQLONG type)
{
    return littleEndian(static_cast<std::uint64_t>(value), numberSize(type));
}

// The caller must have ruled out finite values beyond the range of a float, since that cast is
// undefined.
std::string storedFloat(double value, MQLONG type)
{
    if (type == MQTYPE_FLOAT32)
        return littleEndian(std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
    return littleEndian(std::bit_cast<std::uint64_t>(value), 8);
}

std::string text(std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters, so to_chars() cannot
    // run out of room.
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string floatText(const MessageProperty& property)
{
    char buffer[32];
    // A float is printed as a float: widened to double first, 0.1 would come out as
    // 0.10000000149011612.
    if (property.type == MQTYPE_FLOAT32) {
        auto value =
            std::bit_cast<float>(static_cast<std::uint32_t>(readLittleEndian(property.value)));
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    }
    return std::string(buffer,
                       std::to_chars(buffer, buffer + sizeof buffer, floatOf(property)).ptr);
}

bool equalsIgnoringCase(const std::string& text, const char* word)
{
    std::size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital, so the word must consist
    // of capitals.
    for (std::size_t i = 0; i < length; ++i)
        if ((text[i] & ~0x20) != word[i])
            return false;
    return true;
}

// returnedValue() turns these into reason codes. NotFitting is the one failure after which the
// caller still gets a value, the unconverted one, so convert() must leave out untouched when it
// returns it.
enum class Outcome { Converted, NotFitting, NotSupported, NotANumber };

// The property's value in the target type, stored form; the property is of another type.
Outcome convert(const MessageProperty& property, MQLONG target, std::string& out)
{
    const MQLONG from = property.type;
    const std::string& value = property.value;
    if (from == MQTYPE_BOOLEAN) {
        const bool truth = value[0] != 0;
        if (target == MQTYPE_STRING)
            out = truth ? "TRUE" : "FALSE";
        else if (isInteger(target))
            out = storedInteger(truth, target);
        else
            return Outcome::NotSupported;
        return Outcome::Converted;
    }
    if (isInteger(from) || isFloat(from)) {
        if (target == MQTYPE_STRING) {
            out = isInteger(from) ? text(integerOf(value)) : floatText(property);
            return Outcome::Converted;
        }
        if (isInteger(from)) {
            const std::int64_t number = integerOf(value);
            if (target == MQTYPE_BOOLEAN)
                out = std::string(1, number != 0);
            else if (isFloat(target))
                out = storedFloat(static_cast<double>(number), target);
            else if (isInteger(target) && fits(number, target))
                out = storedInteger(number, target);
            else
                return isInteger(target) ? Outcome::NotFitting : Outcome::NotSupported;
            return Outcome::Converted;
        }
        const double number = floatOf(property);
        if (isFloat(target)) {
            // Infinities and NaN pass, since both float types have them. For a target of
            // MQTYPE_FLOAT64 the source is a float, whose finite values cannot exceed the limit.
            if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
                return Outcome::NotFitting;
            out = storedFloat(number, target);
            return Outcome::Converted;
        }
        if (!isInteger(target))
            return Outcome::NotSupported;
        // Beyond ±2^63 or not a number: no integer of any size holds it.
        const double truncated = std::trunc(number);
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too. It must precede the cast, which is undefined outside the range. For MQTYPE_INT8,
        // 300.7 becomes 300 and is refused, while -128.9 becomes -128 and fits.
        if (!(truncated >= -0x1p63 && truncated < 0x1p63) ||
            !fits(static_cast<std::int64_t>(truncated), target))
            return Outcome::NotFitting;
        out = storedInteger(static_cast<std::int64_t>(truncated), target);
        return Outcome::Converted;
    }
    if (from != MQTYPE_STRING)
        return Outcome::NotSupported;
    const char* begin = value.data();
    const char* end = begin + value.size();
    if (target == MQTYPE_BOOLEAN) {
        if (equalsIgnoringCase(value, "TRUE") || value == "1")
            out = std::string(1, '\1');
        else if (equalsIgnoringCase(value, "FALSE") || value == "0")
            out = std::string(1, '\0');
        else
            return Outcome::NotANumber;
        return Outcome::Converted;
    }
    if (isInteger(target)) {
        std::int64_t number = 0;
        auto [ptr, error] = std::from_chars(begin, end, number);
        // The text is a number, only too large for 64 bits; that is reported as not fitting, not
        // as a format error.
        if (error == std::errc::result_out_of_range)
            return Outcome::NotFitting;
        // from_chars() stops at the first character it cannot use, so ptr must have reached the
        // end: "12x" is refused. It also skips no blanks and takes no leading plus sign.
        if (error != std::errc() || ptr != end || value.empty())
            return Outcome::NotANumber;
        if (!fits(number, target))
            return Outcome::NotFitting;
        out = storedInteger(number, target);
        return Outcome::Converted;
    }
    if (isFloat(target)) {
        double number = 0;
        auto [ptr, error] = std::from_chars(begin, end, number);
        if (error == std::errc::result_out_of_range)
            return Outcome::NotFitting;
        if (error != std::errc() || ptr != end || value.empty())
            return Outcome::NotANumber;
        // Parsed as a double, so the range of the smaller type needs its own check: "1e300" parses
        // but does not fit a float.
        if (target == MQTYPE_FLOAT32 && std::isfinite(number) &&
            std::fabs(number) > std::numeric_limits<float>::max())
            return Outcome::NotFitting;
        out = storedFloat(number, target);
        return Outcome::Converted;
    }
    return Outcome::NotSupported;
}

} // namespace

bool isPropertyType(MQLONG type)
{
    switch (type) {
    case MQTYPE_NULL:
    case MQTYPE_BOOLEAN:
    case MQTYPE_BYTE_STRING:
    case MQTYPE_INT8:
    case MQTYPE_INT16:
    case MQTYPE_INT32:
    case MQTYPE_INT64:
    case MQTYPE_FLOAT32:
    case MQTYPE_FLOAT64:
    case MQTYPE_STRING: return true;
    default: return false;
    }
}

MQLONG storedValue(MQLONG type, MQLONG valueLength, const void* value, MQLONG encoding,
                   std::string& stored)
{
    if (!isPropertyType(type))
        return MQRC_PROPERTY_TYPE_ERROR;
    const char* bytes = static_cast<const char*>(value);
    // Resolved for strings only. For other types, or without a value, the special length stays
    // negative and is refused by the next check.
    if (type == MQTYPE_STRING && valueLength == MQVL_NULL_TERMINATED && bytes)
        valueLength = static_cast<MQLONG>(std::strlen(bytes));
    if (valueLength < 0 || (valueLength > 0 && !bytes))
        return MQRC_BUFFER_LENGTH_ERROR;
    const auto length = static_cast<std::size_t>(valueLength);
    switch (type) {
    case MQTYPE_NULL:
        if (length != 0)
            return MQRC_BUFFER_LENGTH_ERROR;
        stored.clear();
        return MQRC_NONE;
    case MQTYPE_BOOLEAN: {
        if (length != sizeof(MQLONG))
            return MQRC_BUFFER_LENGTH_ERROR;
        MQLONG truth = 0;
        // Copied because the caller's value need not be aligned for an MQLONG. Any value but 0
        // becomes 1, so convert() and returnedValue() find a single byte.
        std::memcpy(&truth, bytes, sizeof truth);
        stored = std::string(1, truth != 0);
        return MQRC_NONE;
    }
    case MQTYPE_STRING:
    case MQTYPE_BYTE_STRING: stored.assign(bytes, length); return MQRC_NONE;
    default:
        if (length != numberSize(type))
            return MQRC_BUFFER_LENGTH_ERROR;
        stored = reordered(bytes, length, bigEndian(type, encoding));
        return MQRC_NONE;
    }
}

MQLONG returnedValue(const MessageProperty& property, MQLONG requestedType, bool convertType,
                     MQLONG encoding, MQLONG& type, std::string& bytes)
{
    // Starts from the property as it was set; only a successful conversion changes type and value,
    // so the other paths that return bytes give the original pair.
    type = property.type;
    std::string value = property.value;
    MQLONG reason = MQRC_NONE;
    // A null skips the whole block, so neither an unknown requested type nor a missing conversion
    // option is an error for it.
    if (requestedType != MQTYPE_AS_SET && requestedType != property.type &&
        property.type != MQTYPE_NULL) {
        if (!isPropertyType(requestedType))
            return MQRC_PROPERTY_TYPE_ERROR;
        if (!convertType)
            return MQRC_PROP_CONV_NOT_SUPPORTED;
        switch (convert(property, requestedType, value)) {
        case Outcome::Converted: type = requestedType; break;
        // No return here: the unconverted value still goes through the steps below, so that the
        // caller gets it in the requested encoding along with the reason.
        case Outcome::NotFitting: reason = MQRC_PROP_VALUE_NOT_CONVERTED; break;
        case Outcome::NotSupported: return MQRC_PROP_CONV_NOT_SUPPORTED;
        case Outcome::NotANumber: return MQRC_PROP_NUMBER_FORMAT_ERROR;
        }
    }
    // Goes by the type returned, not the one stored: a string "TRUE" converted to a boolean is
    // widened here from one byte to an MQLONG.
    if (type == MQTYPE_BOOLEAN) {
        const MQLONG truth = value[0] != 0;
        bytes.assign(reinterpret_cast<const char*>(&truth), sizeof truth);
    } else if (numberSize(type)) {
        bytes = reordered(value.data(), value.size(), bigEndian(type, encoding));
    } else {
        bytes = std::move(value);
    }
    return reason;
}

} // namespace qmgr
