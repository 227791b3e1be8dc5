// SPDX-License-Identifier: Apache-2.0
#include "qmgr/SubscriptionRequest.h"

#include "qmgr/StoreTopics.h"

#include <algorithm>
#include <cstring>

namespace qmgr {

using namespace mq;

namespace {

// The options a subscription keeps in the store.
constexpr MQLONG kKeptOptions = MQSO_DURABLE | MQSO_MANAGED | MQSO_WILDCARD_CHAR |
                                MQSO_SET_CORREL_ID | MQSO_SET_IDENTITY_CONTEXT |
                                MQSO_PUBLICATIONS_ON_REQUEST;
// Those that ask for nothing a queue manager of one process's user does otherwise.
constexpr MQLONG kOtherOptions =
    MQSO_CREATE | MQSO_RESUME | MQSO_ALTER | MQSO_NEW_PUBLICATIONS_ONLY | MQSO_FAIL_IF_QUIESCING |
    MQSO_WILDCARD_TOPIC | MQSO_NO_MULTICAST | MQSO_FIXED_USERID | MQSO_ANY_USERID |
    MQSO_SCOPE_QMGR | MQSO_READ_AHEAD | MQSO_NO_READ_AHEAD;

// Either argument may be a mask of several bits: one bit of each being set is enough.
bool both(MQLONG options, MQLONG one, MQLONG other)
{
    return (options & one) && (options & other);
}

// The name ends at the first NUL or at the end of the field, and then loses its trailing blanks,
// so "ABC" followed by blanks gives "ABC" and a blank field gives an empty view. The view points
// into field, so a caller that keeps it must copy it.
std::string_view trimmed(const MQCHAR* field, std::size_t length)
{
    std::string_view name(field, std::find(field, field + length, '\0') - field);
    std::size_t end = name.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

} // namespace

std::optional<std::string> readVariableString(const MQCHARV& field, const void* structure,
                                              std::size_t maxLength)
{
    // A zero length is an empty string whatever VSPtr and VSOffset hold, so neither is looked at.
    if (field.VSLength == 0)
        return std::string();
    if (field.VSLength < MQVS_NULL_TERMINATED)
        return std::nullopt;
    // VSPtr wins when both are set; the offset counts only without a pointer.
    const char* text = static_cast<const char*>(field.VSPtr);
    if (!text && field.VSOffset > 0)
        text = static_cast<const char*>(structure) + field.VSOffset;
    if (!text)
        return std::nullopt;
    // The search for the NUL covers maxLength + 1 characters: a string of exactly maxLength with
    // its terminator passes, and one with no NUL in that range comes out as maxLength + 1 and is
    // refused below.
    std::size_t length = field.VSLength == MQVS_NULL_TERMINATED
                             ? std::find(text, text + maxLength + 1, '\0') - text
                             : static_cast<std::size_t>(field.VSLength);
    if (length > maxLength)
        return std::nullopt;
    return std::string(text, length);
}

void writeVariableString(MQCHARV& field, void* structure, std::string_view value)
{
    // The length is set even when there is no buffer or too small a one: a value of 40 characters
    // with a VSBufSize of 10 gives VSLength 40 and 10 characters copied, without a terminator. The
    // caller learns from it how much room is needed.
    field.VSLength = static_cast<MQLONG>(value.size());
    char* buffer = static_cast<char*>(field.VSPtr);
    if (!buffer && field.VSOffset > 0)
        buffer = static_cast<char*>(structure) + field.VSOffset;
    if (buffer && field.VSBufSize > 0 && !value.empty())
        std::memcpy(buffer, value.data(),
                    std::min(value.size(), static_cast<std::size_t>(field.VSBufSize)));
}

// Apart from the options, members are set only once every check has passed, so after a failure the
// strings still hold what they held before.
MQLONG SubscriptionRequest::read(const MQSD* sd)
{
    if (!sd || std::memcmp(sd->StrucId, MQSD_DEFAULT.StrucId, 4) != 0 ||
        sd->Version != MQSD_VERSION_1)
        return MQRC_SD_ERROR;
    m_options = sd->Options;
    // An option outside both masks is refused rather than ignored, and at least one of create,
    // resume and alter must be there; they may be combined.
    if ((m_options & ~(kKeptOptions | kOtherOptions)) ||
        !(m_options & (MQSO_CREATE | MQSO_RESUME | MQSO_ALTER)) ||
        both(m_options, MQSO_WILDCARD_CHAR, MQSO_WILDCARD_TOPIC) ||
        both(m_options, MQSO_FIXED_USERID, MQSO_ANY_USERID) ||
        both(m_options, MQSO_READ_AHEAD, MQSO_NO_READ_AHEAD))
        return MQRC_OPTIONS_ERROR;

    auto objectString = readVariableString(sd->ObjectString, sd, MQ_TOPIC_STR_LENGTH);
    if (!objectString)
        return MQRC_OBJECT_STRING_ERROR;
    auto name = readVariableString(sd->SubName, sd, MQ_SUB_NAME_LENGTH);
    if (!name)
        return MQRC_SUB_NAME_ERROR;
    auto userData = readVariableString(sd->SubUserData, sd, MQ_SUB_NAME_LENGTH);
    if (!userData)
        return MQRC_SUB_USER_DATA_ERROR;
    auto selection = readVariableString(sd->SelectionString, sd, MQ_SUB_NAME_LENGTH);
    if (!selection)
        return MQRC_SELECTION_STRING_ERROR;
    if (!selection->empty())
        return MQRC_SELECTION_NOT_AVAILABLE; // message selectors are not implemented
    // A durable subscription, and one to resume or alter, is found again by its name.
    if (name->empty() && (resumes() || (m_options & MQSO_DURABLE)))
        return MQRC_SUB_NAME_ERROR;
    // Subscription levels above the lowest intercept publications, which nothing here does;
    // expiry of subscriptions is not implemented.
    if (sd->SubLevel < 0 || sd->SubLevel > 1 || sd->SubExpiry != MQEI_UNLIMITED)
        return MQRC_SD_ERROR;
    if (sd->PubPriority < MQPRI_PRIORITY_AS_PUBLISHED || sd->PubPriority > MQPRI_MAX)
        return MQRC_PRIORITY_ERROR;

    m_objectName = trimmed(sd->ObjectName, sizeof sd->ObjectName);
    m_objectString = std::move(*objectString);
    m_name = std::move(*name);
    m_userData = std::move(*userData);
    // Kept as raw bytes at the full width of the field, NULs included, because copyDescriptor
    // later copies a whole CorrelId out of this string.
    m_correlId.assign(reinterpret_cast<const char*>(sd->SubCorrelId), sizeof sd->SubCorrelId);
    m_pubPriority = sd->PubPriority;
    m_accountingToken.assign(reinterpret_cast<const char*>(sd->PubAccountingToken),
                             sizeof sd->PubAccountingToken);
    // Blank-padded, as a put's context is stored.
    m_applIdentityData = trimmed(sd->PubApplIdentityData, sizeof sd->PubApplIdentityData);
    m_applIdentityData.resize(sizeof sd->PubApplIdentityData, ' ');
    return MQRC_NONE;
}

// Fields whose MQSO_SET_ option is missing stay as they are in subscription, so an alter that
// starts from the existing one does not lose them.
void SubscriptionRequest::describe(SubscriptionInfo& subscription) const
{
    subscription.name = m_name;
    // The options are replaced as a whole, not merged: an option that an alter does not repeat is
    // gone from the result.
    subscription.options = m_options & kKeptOptions;
    subscription.pubPriority = m_pubPriority;
    subscription.userData = m_userData;
    if (m_options & MQSO_SET_CORREL_ID)
        subscription.correlId = m_correlId;
    if (m_options & MQSO_SET_IDENTITY_CONTEXT) {
        subscription.accountingToken = m_accountingToken;
        subscription.applIdentityData = m_applIdentityData;
    }
}

void SubscriptionRequest::writeOutputs(MQSD* sd, const SubscriptionInfo& subscription)
{
    // The smaller of the two lengths bounds the copy, so a CorrelId shorter than the field leaves
    // the rest of the caller's bytes unchanged.
    std::memcpy(sd->SubCorrelId, subscription.correlId.data(),
                std::min(subscription.correlId.size(), sizeof sd->SubCorrelId));
    writeVariableString(sd->ResObjectString, sd, subscription.topicString);
}

} // namespace qmgr
