// SPDX-License-Identifier: Apache-2.0
#include "qmgr/QueueInquiry.h"

#include "platform/BuildPlatform.h"
#include "qmgr/QueueManager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace qmgr {

using namespace mq;

namespace {

// Answers an inquiry from an InquiredObject that was filled in beforehand, without going to the
// store. A selector's number decides whether it is looked up as an integer or as a character
// attribute, and an empty optional from either lookup means that the object has no such attribute.
// answerInquiry checks the arguments, then all the selectors, and only then writes the values in
// selector order, integers to one array and blank-padded text to one buffer. asksForOpenCounts
// belongs before all this, while the object is still to be filled in.
bool isIntegerSelector(MQLONG selector)
{
    return selector >= MQIA_FIRST && selector <= MQIA_LAST;
}

// Counts are 64-bit but an MQLONG holds 32: 3000000000 is answered as 2147483647 instead of
// wrapping to a negative number. Only the upper end is limited, as a count is not below 0.
MQLONG clamped(std::int64_t count)
{
    return static_cast<MQLONG>(std::min<std::int64_t>(count, INT32_MAX));
}

std::optional<MQLONG> integerAttribute(const InquiredObject& object, MQLONG selector)
{
    // The two kinds of object have separate switches because a selector can be known to one and
    // not to the other, and MQIA_MAX_MSG_LENGTH is known to both with different answers.
    if (object.queueManager) {
        switch (selector) {
        case MQIA_CODED_CHAR_SET_ID: return QueueManager::kCodedCharSetId;
        case MQIA_MAX_PRIORITY: return MQPRI_MAX;
        case MQIA_SYNCPOINT: return MQSP_AVAILABLE;
        case MQIA_MAX_UNCOMMITTED_MSGS: return object.queueManagerInfo.maxUncommittedMsgs;
        case MQIA_COMMAND_LEVEL: return MQCMDL_LEVEL_945;
        case MQIA_PLATFORM: return platform::kBuiltForWindows ? MQPL_WINDOWS_NT : MQPL_UNIX;
        // No limit of its own: the largest the attribute holds.
        case MQIA_MAX_HANDLES: return 999999999;
        case MQIA_MAX_MSG_LENGTH: return QueueAttributes::kLargestMaxMsgLength;
        // Messages carry no properties here: none counts against a limit.
        case MQIA_MAX_PROPERTIES_LENGTH: return MQPROP_UNRESTRICTED_LENGTH;
        default: return std::nullopt;
        }
    }
    const QueueAttributes& attributes = object.queue.attributes;
    switch (selector) {
    case MQIA_CURRENT_Q_DEPTH: return clamped(object.queue.depth);
    case MQIA_MAX_Q_DEPTH: return attributes.maxQDepth;
    case MQIA_MAX_MSG_LENGTH: return attributes.maxMsgLength;
    case MQIA_INHIBIT_GET: return attributes.inhibitGet;
    case MQIA_INHIBIT_PUT: return attributes.inhibitPut;
    case MQIA_DEF_PRIORITY: return attributes.defPriority;
    case MQIA_DEF_PERSISTENCE: return attributes.defPersistence;
    // This answer and the next three are constants: QueueAttributes has no field for them, so
    // defining or altering a queue cannot change them.
    case MQIA_Q_TYPE: return MQQT_LOCAL;
    case MQIA_DEF_INPUT_OPEN_OPTION: return MQOO_INPUT_SHARED;
    case MQIA_SHAREABILITY: return MQQA_SHAREABLE;
    case MQIA_MSG_DELIVERY_SEQUENCE: return MQMDS_PRIORITY;
    case MQIA_TRIGGER_CONTROL: return attributes.triggerControl;
    case MQIA_TRIGGER_TYPE: return attributes.triggerType;
    case MQIA_TRIGGER_DEPTH: return attributes.triggerDepth;
    case MQIA_TRIGGER_MSG_PRIORITY: return attributes.triggerMsgPriority;
    case MQIA_BACKOUT_THRESHOLD: return attributes.backoutThreshold;
    // Means something only if countOpenHandles was set before the object was filled in; otherwise
    // the count was not taken and its default of 0 is answered.
    case MQIA_OPEN_INPUT_COUNT: return clamped(object.queue.openInputCount);
    case MQIA_OPEN_OUTPUT_COUNT: return clamped(object.queue.openOutputCount);
    default: return std::nullopt;
    }
}

struct CharacterAttribute {
    // A view into the InquiredObject or a constant, not a copy, so it must not outlive the object.
    std::string_view value;
    // The width of the field in the reply, not the size of value: a queue name of 6 characters
    // still takes MQ_Q_NAME_LENGTH, 48.
    MQLONG length = 0;
};

// The command server's queue, by its usual name: no command server reads it.
constexpr std::string_view kCommandInputQName = "SYSTEM.ADMIN.COMMAND.QUEUE";

std::optional<CharacterAttribute> characterAttribute(const InquiredObject& object, MQLONG selector)
{
    if (object.queueManager) {
        const QueueManagerInfo& info = object.queueManagerInfo;
        switch (selector) {
        case MQCA_Q_MGR_NAME: return CharacterAttribute{QueueManager::kName, MQ_Q_MGR_NAME_LENGTH};
        case MQCA_DEAD_LETTER_Q_NAME:
            return CharacterAttribute{info.deadLetterQName, MQ_Q_NAME_LENGTH};
        case MQCA_COMMAND_INPUT_Q_NAME:
            return CharacterAttribute{kCommandInputQName, MQ_Q_NAME_LENGTH};
        case MQCA_Q_MGR_IDENTIFIER:
            return CharacterAttribute{info.identifier, MQ_Q_MGR_IDENTIFIER_LENGTH};
        default: return std::nullopt;
        }
    }
    const QueueInfo& queue = object.queue;
    switch (selector) {
    case MQCA_Q_NAME: return CharacterAttribute{queue.name, MQ_Q_NAME_LENGTH};
    case MQCA_TRIGGER_DATA:
        return CharacterAttribute{queue.attributes.triggerData, MQ_TRIGGER_DATA_LENGTH};
    case MQCA_BACKOUT_REQ_Q_NAME:
        return CharacterAttribute{queue.attributes.backoutRequeueQName, MQ_Q_NAME_LENGTH};
    case MQCA_CREATION_DATE: return CharacterAttribute{queue.creationDate, MQ_DATE_LENGTH};
    case MQCA_CREATION_TIME: return CharacterAttribute{queue.creationTime, MQ_TIME_LENGTH};
    default: return std::nullopt;
    }
}

} // namespace

bool asksForOpenCounts(MQLONG selectorCount, const MQLONG* selectors)
{
    // Bad arguments count as not asking. They are not reported here; answerInquiry refuses them
    // later with the proper reason.
    if (selectorCount <= 0 || !selectors)
        return false;
    return std::any_of(selectors, selectors + selectorCount, [](MQLONG selector) {
        return selector == MQIA_OPEN_INPUT_COUNT || selector == MQIA_OPEN_OUTPUT_COUNT;
    });
}

MQLONG answerInquiry(const InquiredObject& object, MQLONG selectorCount, const MQLONG* selectors,
                     MQLONG intAttrCount, MQLONG* intAttrs, MQLONG charAttrLength,
                     MQCHAR* charAttrs)
{
    // The order of these checks decides which reason is given when several arguments are wrong. A
    // null pointer is accepted wherever its count or length is 0.
    if (selectorCount < 0 || selectorCount > MQINQ_MAX_SELECTORS)
        return MQRC_SELECTOR_COUNT_ERROR;
    if (selectorCount > 0 && !selectors)
        return MQRC_SELECTOR_ERROR;
    if (intAttrCount < 0)
        return MQRC_INT_ATTR_COUNT_ERROR;
    if (intAttrCount > 0 && !intAttrs)
        return MQRC_INT_ATTRS_ARRAY_ERROR;
    if (charAttrLength < 0)
        return MQRC_CHAR_ATTR_LENGTH_ERROR;
    if (charAttrLength > 0 && !charAttrs)
        return MQRC_CHAR_ATTRS_ERROR;

    const MQLONG* end = selectors + selectorCount;
    // Every selector is looked up before anything is written, so one unknown selector leaves both
    // of the caller's buffers untouched. It is also what allows the optionals below to be
    // dereferenced without a test.
    bool known = std::all_of(selectors, end, [&](MQLONG selector) {
        return isIntegerSelector(selector) ? integerAttribute(object, selector).has_value()
                                           : characterAttribute(object, selector).has_value();
    });
    if (!known)
        return MQRC_SELECTOR_ERROR;

    // Both totals count the space needed, not the space used, and go on growing after a buffer is
    // full. That is how the shortage is noticed after the loop.
    MQLONG integers = 0;
    MQLONG characters = 0;
    for (const MQLONG* selector = selectors; selector != end; ++selector) {
        if (isIntegerSelector(*selector)) {
            // With room for one integer and two integer selectors, the first value is stored, the
            // second only counted, and the total of 2 gives MQRC_INT_ATTR_COUNT_TOO_SMALL.
            if (integers < intAttrCount)
                intAttrs[integers] = *integerAttribute(object, *selector);
            ++integers;
            continue;
        }
        CharacterAttribute attribute = *characterAttribute(object, *selector);
        // Starts as all blanks and is overwritten from the left, which pads a short value; one
        // longer than the field is cut to fit.
        std::string field(static_cast<std::size_t>(attribute.length), ' ');
        field.replace(0, std::min(attribute.value.size(), field.size()), attribute.value);
        // The last field that fits in part is copied in part. With 60 characters of room and two
        // names of 48, the first fills 0 to 47, the second gets 12 characters from 48 on, and the
        // total of 96 gives MQRC_CHAR_ATTRS_TOO_SHORT.
        if (characters < charAttrLength)
            std::memcpy(charAttrs + characters, field.data(),
                        std::min(attribute.length, charAttrLength - characters));
        characters += attribute.length;
    }
    // By now whatever fitted has been written, so the caller has those values along with the
    // reason. If both buffers were short, only the integer one is named.
    if (integers > intAttrCount)
        return MQRC_INT_ATTR_COUNT_TOO_SMALL;
    if (characters > charAttrLength)
        return MQRC_CHAR_ATTRS_TOO_SHORT;
    return MQRC_NONE;
}

} // namespace qmgr
