// SPDX-License-Identifier: Apache-2.0
#include "qmgr/MessageHandles.h"

#include "qmgr/MessagePropertyConversion.h"
#include "qmgr/QueueManager.h"
#include "qmgr/Reasons.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace qmgr {

using namespace mq;

namespace {

// Handles of every connection of the process, never given twice.
std::atomic<MQHMSG> g_nextHandle{1};

// The array of 5 admits only literals of four characters and the NUL, so short ids are padded with
// blanks, as in "PD  ". StrucId has no NUL of its own, hence a comparison of exactly 4 bytes. A
// null structure fails like a wrong one, and so does any version but 1.
template <class Structure> bool hasVersion(const Structure* structure, const char (&strucId)[5])
{
    return structure && std::memcmp(structure->StrucId, strucId, 4) == 0 && structure->Version == 1;
}

// A name given in an MQCHARV: through VSPtr, or VSOffset bytes from the MQCHARV itself, with
// VSLength bytes or up to a NUL (MQVS_NULL_TERMINATED). VSBufSize does not count for input.
MQLONG nameIn(const MQCHARV* name, std::string_view& text)
{
    if (!name)
        return MQRC_PROPERTY_NAME_ERROR;
    const char* bytes = static_cast<const char*>(name->VSPtr);
    if (!bytes && name->VSOffset > 0)
        bytes = reinterpret_cast<const char*>(name) + name->VSOffset;
    MQLONG length = name->VSLength;
    // The scan stops one byte past the longest name allowed, so an unterminated name is not read
    // without end, and one that is too long gets a length the next check refuses.
    if (length == MQVS_NULL_TERMINATED && bytes)
        length = static_cast<MQLONG>(::strnlen(bytes, MQ_MAX_PROPERTY_NAME_LENGTH + 1));
    if (!bytes || length <= 0 || length > MQ_MAX_PROPERTY_NAME_LENGTH)
        return MQRC_PROPERTY_NAME_LENGTH_ERR;
    // A view of the caller's memory, not a copy: it is good only while the caller's name is. Its
    // length is at least 1.
    text = std::string_view(bytes, static_cast<std::size_t>(length));
    return MQRC_NONE;
}

// A name that names one property: no '%' in it.
MQLONG exactNameIn(const MQCHARV* name, std::string_view& text)
{
    if (MQLONG reason = nameIn(name, text))
        return reason;
    return text.find('%') == std::string_view::npos ? MQRC_NONE : MQRC_PROPERTY_NAME_ERROR;
}

// The name of the property returned into MQIMPO's ReturnedName, when the caller gave it a buffer
// (through VSPtr, or VSOffset bytes from the MQIMPO); a binding that gives none gets no name.
MQLONG writeReturnedName(MQIMPO& options, const std::string& name)
{
    MQCHARV& returned = options.ReturnedName;
    char* buffer = static_cast<char*>(returned.VSPtr);
    if (!buffer && returned.VSOffset > 0)
        buffer = reinterpret_cast<char*>(&options) + returned.VSOffset;
    if (!buffer || returned.VSBufSize <= 0)
        return MQRC_NONE;
    // The full length is set before the size check, so a caller whose buffer is too small learns
    // what it needs: for a name of 12 bytes and a buffer of 10, VSLength is 12 and nothing is
    // copied. No NUL is added, so a name of exactly VSBufSize bytes fits.
    returned.VSLength = static_cast<MQLONG>(name.size());
    returned.VSCCSID = QueueManager::kCodedCharSetId;
    if (name.size() > static_cast<std::size_t>(returned.VSBufSize))
        return MQRC_PROPERTY_NAME_TOO_BIG;
    std::memcpy(buffer, name.data(), name.size());
    return MQRC_NONE;
}

// The application's, the queue manager's and the other special CCSIDs all stand for the queue
// manager's, in which every byte is a character.
MQLONG resolvedCcsid(MQLONG ccsid)
{
    return ccsid <= 0 ? QueueManager::kCodedCharSetId : ccsid;
}

// Compares the whole options word, not single bits: two allowed values combined are refused unless
// their sum is itself in the list.
bool oneOf(MQLONG options, std::initializer_list<MQLONG> allowed)
{
    return std::find(allowed.begin(), allowed.end(), options) != allowed.end();
}

constexpr MQLONG kPropertyGetOptions = MQGMO_PROPERTIES_FORCE_MQRFH2 | MQGMO_NO_PROPERTIES |
                                       MQGMO_PROPERTIES_IN_HANDLE | MQGMO_PROPERTIES_COMPATIBILITY;

// MsgHandle exists only from version 4 on. The version must be checked before the cast, or the
// read would go past the end of a shorter structure of the caller.
MQHMSG getHandle(const MQGMO& gmo)
{
    return gmo.Version >= MQGMO_VERSION_4 ? reinterpret_cast<const MQGMO4&>(gmo).MsgHandle
                                          : MQHM_NONE;
}

} // namespace

MessageHandles::Handle* MessageHandles::find(MQHMSG hmsg)
{
    auto found = m_handles.find(hmsg);
    return found == m_handles.end() ? nullptr : &found->second;
}

const MessageHandles::Handle* MessageHandles::find(MQHMSG hmsg) const
{
    auto found = m_handles.find(hmsg);
    return found == m_handles.end() ? nullptr : &found->second;
}

// The result points into the handle's own entry, so it must not be used after remove has erased
// that handle. Null means an unknown handle, not one without properties.
const MessageProperties* MessageHandles::properties(MQHMSG hmsg) const
{
    const Handle* handle = find(hmsg);
    return handle ? &handle->properties : nullptr;
}

// Everything is checked before a number is drawn, so a refused call leaves no entry behind and the
// caller's variable untouched. Only MQCMHO_NO_VALIDATION turns off the name check in setProperty;
// the default validates.
MQLONG MessageHandles::create(const MQCMHO* options, MQHMSG* hmsg)
{
    if (!hasVersion(options, "CMHO") ||
        !oneOf(options->Options,
               {MQCMHO_DEFAULT_VALIDATION, MQCMHO_VALIDATE, MQCMHO_NO_VALIDATION}))
        return MQRC_CMHO_ERROR;
    if (!hmsg)
        return MQRC_HMSG_ERROR;
    const MQHMSG handle = g_nextHandle++;
    m_handles[handle].validate = options->Options != MQCMHO_NO_VALIDATION;
    *hmsg = handle;
    return MQRC_NONE;
}

// The caller's variable is overwritten with the unusable value after the entry is erased, so a
// second delete through it finds no handle and gets MQRC_HMSG_ERROR.
MQLONG MessageHandles::remove(MQHMSG* hmsg, const MQDMHO* options)
{
    if (!hmsg || !find(*hmsg))
        return MQRC_HMSG_ERROR;
    if (!hasVersion(options, "DMHO") || options->Options != MQDMHO_NONE)
        return MQRC_DMHO_ERROR;
    m_handles.erase(*hmsg);
    *hmsg = MQHM_UNUSABLE_HMSG;
    return MQRC_NONE;
}

// The property is built in full from checked arguments and handed to the handle's set as the last
// step, so an argument refused here leaves the handle as it was. The order of the checks decides
// which reason a call with several errors gets.
MQLONG MessageHandles::setProperty(MQHMSG hmsg, const MQSMPO* options, const MQCHARV* name,
                                   MQPD* descriptor, MQLONG type, MQLONG valueLength,
                                   const void* value)
{
    Handle* handle = find(hmsg);
    if (!handle)
        return MQRC_HMSG_ERROR;
    if (!hasVersion(options, "SMPO") ||
        !oneOf(options->Options,
               {MQSMPO_SET_FIRST, MQSMPO_SET_PROP_UNDER_CURSOR, MQSMPO_SET_PROP_AFTER_CURSOR,
                MQSMPO_APPEND_PROPERTY, MQSMPO_SET_PROP_BEFORE_CURSOR}))
        return MQRC_SMPO_ERROR;
    std::string_view text;
    if (MQLONG reason = exactNameIn(name, text))
        return reason;
    // The name is checked as the caller wrote it, before canonicalName below changes it to the
    // form that is stored.
    if (handle->validate)
        if (MQLONG reason = MessageProperties::checkName(text))
            return reason;
    if (!hasVersion(descriptor, "PD  ") ||
        !oneOf(descriptor->Context, {MQPD_NO_CONTEXT, MQPD_USER_CONTEXT}))
        return MQRC_PD_ERROR;
    MessageProperty property;
    if (MQLONG reason =
            storedValue(type, valueLength, value, options->ValueEncoding, property.value))
        return reason;
    property.name = MessageProperties::canonicalName(text);
    property.type = type;
    // Only strings carry a CCSID; 0 stands for none, and inquireProperty reports 0 for other types
    // as well.
    property.ccsid = type == MQTYPE_STRING ? resolvedCcsid(options->ValueCCSID) : 0;
    property.support = descriptor->Support;
    property.context = descriptor->Context;
    property.copyOptions = descriptor->CopyOptions;
    return handle->properties.set(std::move(property), options->Options);
}

// Checks the arguments, lets the handle's properties find the match, converts its value into
// bytes, then fills in the caller's fields. The descriptor may be null here, unlike in
// setProperty. A reason that succeeded() accepts does not end the call: it is carried along and
// returned with the value.
MQLONG MessageHandles::inquireProperty(MQHMSG hmsg, MQIMPO* options, const MQCHARV* name,
                                       MQPD* descriptor, MQLONG* type, MQLONG valueLength,
                                       void* value, MQLONG* dataLength)
{
    Handle* handle = find(hmsg);
    if (!handle)
        return MQRC_HMSG_ERROR;
    constexpr MQLONG kOptions = MQIMPO_CONVERT_TYPE | MQIMPO_QUERY_LENGTH | MQIMPO_INQ_NEXT |
                                MQIMPO_INQ_PROP_UNDER_CURSOR | MQIMPO_CONVERT_VALUE;
    if (!hasVersion(options, "IMPO") || (options->Options & ~kOptions) ||
        ((options->Options & MQIMPO_INQ_NEXT) && (options->Options & MQIMPO_INQ_PROP_UNDER_CURSOR)))
        return MQRC_IMPO_ERROR;
    // nameIn gives no empty text, so size() - 1 below cannot wrap. In "a%" the sign is at 1 and 1
    // < 1 is false, so it passes; in "a%b" 1 < 2 refuses it. Without a sign, npos is never the
    // smaller.
    std::string_view text;
    if (MQLONG reason = nameIn(name, text))
        return reason;
    // A wildcard only at the end.
    if (text.find('%') < text.size() - 1)
        return MQRC_PROPERTY_NAME_ERROR;
    if (descriptor && !hasVersion(descriptor, "PD  "))
        return MQRC_PD_ERROR;
    if (!type)
        return MQRC_PROPERTY_TYPE_ERROR;
    if (valueLength < 0 || (valueLength > 0 && !value))
        return MQRC_BUFFER_LENGTH_ERROR;
    if (!dataLength)
        return MQRC_DATA_LENGTH_ERROR;

    const MessageProperty* property = nullptr;
    if (MQLONG reason = handle->properties.inquire(text, options->Options, property))
        return reason;
    MQLONG returnedType = MQTYPE_AS_SET;
    std::string bytes;
    MQLONG reason = returnedValue(*property, *type, options->Options & MQIMPO_CONVERT_TYPE,
                                  options->RequestedEncoding, returnedType, bytes);
    if (!succeeded(reason))
        return reason;
    // A name that does not fit ends the call here, before type, length and value are written.
    if (MQLONG named = writeReturnedName(*options, property->name))
        return named;
    // Strings are bytes: one of another CCSID than the one asked for comes back as it is.
    if (returnedType == MQTYPE_STRING && (options->Options & MQIMPO_CONVERT_VALUE) &&
        resolvedCcsid(options->RequestedCCSID) != property->ccsid)
        reason = MQRC_PROP_VALUE_NOT_CONVERTED;
    options->ReturnedEncoding = options->RequestedEncoding;
    options->ReturnedCCSID = returnedType == MQTYPE_STRING ? property->ccsid : 0;
    if (descriptor) {
        descriptor->Options = MQPD_NONE;
        descriptor->Support = property->support;
        descriptor->Context = property->context;
        descriptor->CopyOptions = property->copyOptions;
    }
    *type = returnedType;
    *dataLength = static_cast<MQLONG>(bytes.size());
    // Asking for the length still returns name, type, descriptor and length; just the value is
    // left out.
    if (options->Options & MQIMPO_QUERY_LENGTH)
        return reason;
    // A value that is too long is cut, not withheld: with room for 4 of 10 bytes, 4 are copied,
    // dataLength says 10 and the reason is MQRC_PROPERTY_VALUE_TOO_BIG, which replaces any earlier
    // warning.
    const std::size_t room = static_cast<std::size_t>(valueLength);
    if (!bytes.empty() && room > 0)
        std::memcpy(value, bytes.data(), std::min(room, bytes.size()));
    return bytes.size() > room ? MQRC_PROPERTY_VALUE_TOO_BIG : reason;
}

// Needs an exact name: unlike inquireProperty, it takes no wildcard, so one call cannot name
// several properties.
MQLONG MessageHandles::deleteProperty(MQHMSG hmsg, const MQDMPO* options, const MQCHARV* name)
{
    Handle* handle = find(hmsg);
    if (!handle)
        return MQRC_HMSG_ERROR;
    if (!hasVersion(options, "DMPO") ||
        !oneOf(options->Options, {MQDMPO_DEL_FIRST, MQDMPO_DEL_PROP_UNDER_CURSOR}))
        return MQRC_DMPO_ERROR;
    std::string_view text;
    if (MQLONG reason = exactNameIn(name, text))
        return reason;
    return handle->properties.remove(text, options->Options);
}

// Chooses the properties a message is put with: those of OriginalMsgHandle when one is given, else
// the passed ones, else none. NewMsgHandle is only checked here, so that a bad one is refused
// before put fills it.
MQLONG MessageHandles::propertiesToPut(const MQPMO& pmo, const std::string* passed,
                                       std::string& encoded) const
{
    encoded.clear();
    if (pmo.Version >= MQPMO_VERSION_3) {
        const auto& pmo3 = reinterpret_cast<const MQPMO3&>(pmo);
        if (pmo3.NewMsgHandle != MQHM_NONE && !find(pmo3.NewMsgHandle))
            return MQRC_HMSG_ERROR;
        // Returns even when the original handle has no properties, so the passed ones are not used
        // in their place.
        if (pmo3.OriginalMsgHandle != MQHM_NONE) {
            const Handle* original = find(pmo3.OriginalMsgHandle);
            if (!original)
                return MQRC_HMSG_ERROR;
            encoded = original->properties.encoded();
            return MQRC_NONE;
        }
    }
    if (passed)
        encoded = *passed;
    return MQRC_NONE;
}

// Gives NewMsgHandle the properties in encoded, replacing what it held. Without such a handle, or
// with one no longer known, nothing happens, as there is no reason to return.
void MessageHandles::put(const MQPMO& pmo, const std::string& encoded)
{
    if (pmo.Version < MQPMO_VERSION_3)
        return;
    if (Handle* fresh = find(reinterpret_cast<const MQPMO3&>(pmo).NewMsgHandle))
        fresh->properties.replace(MessageProperties::decode(encoded));
}

// Checks the property options and handle of a get; got later stores the properties. wanted is set
// only on success.
MQLONG MessageHandles::checkGet(const MQGMO& gmo, bool& wanted) const
{
    // Clearing the lowest set bit leaves something only when two or more are set: binary 110 & 101
    // gives 100, refused, while 100 & 011 gives 0. No option at all also passes.
    const MQLONG options = gmo.Options & kPropertyGetOptions;
    if (options & (options - 1))
        return MQRC_OPTIONS_ERROR;
    if (options == MQGMO_PROPERTIES_FORCE_MQRFH2)
        return MQRC_FUNCTION_NOT_SUPPORTED;
    const MQHMSG hmsg = getHandle(gmo);
    if ((hmsg != MQHM_NONE && !find(hmsg)) ||
        (hmsg == MQHM_NONE && options == MQGMO_PROPERTIES_IN_HANDLE))
        return MQRC_HMSG_ERROR;
    // True for MQGMO_NO_PROPERTIES too when a handle is given; got then empties that handle.
    wanted = hmsg != MQHM_NONE;
    return MQRC_NONE;
}

void MessageHandles::got(const MQGMO& gmo, const std::string& encoded)
{
    // Looked up again: the handle may have been deleted while the get waited.
    Handle* handle = find(getHandle(gmo));
    if (!handle)
        return;
    // The handle is replaced in both cases, so properties of an earlier message never remain in
    // it.
    const bool wanted = !(gmo.Options & MQGMO_NO_PROPERTIES);
    handle->properties.replace(wanted ? MessageProperties::decode(encoded) : MessageProperties());
}

} // namespace qmgr
