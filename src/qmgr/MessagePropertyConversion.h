// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

#include <string>

namespace qmgr {

struct MessageProperty;

// Property values between the caller's form and the stored one (see MessageProperty).

// MQSETMP's value of that type, length and encoding (MQSMPO ValueEncoding) in the stored form.
// A string's length MQVL_NULL_TERMINATED: up to its NUL. MQRC_PROPERTY_TYPE_ERROR for a type that
// is no property type, MQRC_BUFFER_LENGTH_ERROR for a length that the type cannot have (a boolean
// is an MQLONG, a null has none).
mq::MQLONG storedValue(mq::MQLONG type, mq::MQLONG valueLength, const void* value,
                       mq::MQLONG encoding, std::string& stored);

// MQINQMP's value of the property: in the requested type (MQTYPE_AS_SET: its own; another one
// only with convert, MQIMPO_CONVERT_TYPE, else MQRC_PROP_CONV_NOT_SUPPORTED), numbers in that
// encoding (MQIMPO RequestedEncoding). type receives the type returned. Conversions:
// - boolean to string ("TRUE", "FALSE") and to the integers (1, 0);
// - integers to boolean (not 0: true), to the other integers where the value fits, to the floats
//   and to string (decimal);
// - floats to the integers (truncated, where it fits), to the other float where it fits, and to
//   string (the shortest text that reads back as the same value);
// - string to boolean ("TRUE", "FALSE" in any case, "1", "0"), to the integers and floats (the
//   whole string a number, else MQRC_PROP_NUMBER_FORMAT_ERROR);
// - a null stays a null in any type; a byte string converts to nothing.
// A value that does not fit comes back as set, with MQRC_PROP_VALUE_NOT_CONVERTED; a pair of types
// not listed gives MQRC_PROP_CONV_NOT_SUPPORTED.
mq::MQLONG returnedValue(const MessageProperty& property, mq::MQLONG requestedType, bool convert,
                         mq::MQLONG encoding, mq::MQLONG& type, std::string& bytes);

// Whether the value is a property type (MQTYPE_AS_SET is not).
bool isPropertyType(mq::MQLONG type);

} // namespace qmgr
