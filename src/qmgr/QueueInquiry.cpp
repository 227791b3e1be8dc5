// SPDX-License-Identifier: Apache-2.0
#include "qmgr/QueueInquiry.h"

#include "qmgr/QueueManager.h"
#include "qmgr/StructureVersions.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace qmgr {

using namespace mq;

namespace {

bool isIntegerSelector(MQLONG selector)
{
    return selector >= MQIA_FIRST && selector <= MQIA_LAST;
}

std::optional<MQLONG> integerAttribute(const InquiredObject& object, MQLONG selector)
{
    if (object.queueManager) {
        switch (selector) {
        case MQIA_CODED_CHAR_SET_ID: return QueueManager::kCodedCharSetId;
        case MQIA_MAX_PRIORITY: return MQPRI_MAX;
        case MQIA_SYNCPOINT: return MQSP_AVAILABLE;
        case MQIA_MAX_UNCOMMITTED_MSGS: return object.maxUncommittedMsgs;
        default: return std::nullopt;
        }
    }
    const QueueAttributes& attributes = object.queue.attributes;
    switch (selector) {
    case MQIA_CURRENT_Q_DEPTH:
        return static_cast<MQLONG>(std::min<std::int64_t>(object.queue.depth, INT32_MAX));
    case MQIA_MAX_Q_DEPTH: return attributes.maxQDepth;
    case MQIA_MAX_MSG_LENGTH: return attributes.maxMsgLength;
    case MQIA_INHIBIT_GET: return attributes.inhibitGet;
    case MQIA_INHIBIT_PUT: return attributes.inhibitPut;
    case MQIA_DEF_PRIORITY: return attributes.defPriority;
    case MQIA_DEF_PERSISTENCE: return attributes.defPersistence;
    case MQIA_Q_TYPE: return MQQT_LOCAL;
    case MQIA_DEF_INPUT_OPEN_OPTION: return MQOO_INPUT_SHARED;
    case MQIA_SHAREABILITY: return MQQA_SHAREABLE;
    case MQIA_MSG_DELIVERY_SEQUENCE: return MQMDS_PRIORITY;
    default: return std::nullopt;
    }
}

// Every character attribute here is a 48-character name.
std::optional<std::string_view> characterAttribute(const InquiredObject& object, MQLONG selector)
{
    if (object.queueManager && selector == MQCA_Q_MGR_NAME)
        return QueueManager::kName;
    if (!object.queueManager && selector == MQCA_Q_NAME)
        return object.queue.name;
    return std::nullopt;
}

constexpr MQLONG kNameLength = MQ_Q_NAME_LENGTH;

} // namespace

MQLONG answerInquiry(const InquiredObject& object, MQLONG selectorCount, const MQLONG* selectors,
                     MQLONG intAttrCount, MQLONG* intAttrs, MQLONG charAttrLength,
                     MQCHAR* charAttrs)
{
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
    bool known = std::all_of(selectors, end, [&](MQLONG selector) {
        return isIntegerSelector(selector) ? integerAttribute(object, selector).has_value()
                                           : characterAttribute(object, selector).has_value();
    });
    if (!known)
        return MQRC_SELECTOR_ERROR;

    MQLONG integers = 0;
    MQLONG characters = 0;
    for (const MQLONG* selector = selectors; selector != end; ++selector) {
        if (isIntegerSelector(*selector)) {
            if (integers < intAttrCount)
                intAttrs[integers] = *integerAttribute(object, *selector);
            ++integers;
            continue;
        }
        std::string_view value = *characterAttribute(object, *selector);
        MQCHAR field[kNameLength];
        writePadded(field, value);
        if (characters < charAttrLength)
            std::memcpy(charAttrs + characters, field,
                        std::min(kNameLength, charAttrLength - characters));
        characters += kNameLength;
    }
    if (integers > intAttrCount)
        return MQRC_INT_ATTR_COUNT_TOO_SMALL;
    if (characters > charAttrLength)
        return MQRC_CHAR_ATTRS_TOO_SHORT;
    return MQRC_NONE;
}

} // namespace qmgr
