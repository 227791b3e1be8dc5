// SPDX-License-Identifier: Apache-2.0
#include "qmgr/QueueSettings.h"

#include "qmgr/QueueAdmin.h"

#include <algorithm>
#include <string>

namespace qmgr {

using namespace mq;

namespace {

// The MQI numbers integer and character attributes in separate ranges, so the range alone tells
// which of the caller's two arrays holds the value for a selector.
bool isIntegerSelector(MQLONG selector)
{
    return selector >= MQIA_FIRST && selector <= MQIA_LAST;
}

// Each integer selector accepted here needs its own case in setInteger: without one, apply would
// consume the value and report success with nothing set.
bool settable(MQLONG selector)
{
    switch (selector) {
    case MQIA_INHIBIT_PUT:
    case MQIA_INHIBIT_GET:
    case MQIA_TRIGGER_CONTROL:
    case MQIA_TRIGGER_TYPE:
    case MQIA_TRIGGER_DEPTH:
    case MQIA_TRIGGER_MSG_PRIORITY:
    case MQCA_TRIGGER_DATA: return true;
    default: return false;
    }
}

// The value's reason when the MQI refuses it for the attribute, else MQRC_NONE.
MQLONG setInteger(QueueAttributes& attributes, MQLONG selector, MQLONG value)
{
    switch (selector) {
    case MQIA_INHIBIT_PUT:
        if (value != MQQA_PUT_ALLOWED && value != MQQA_PUT_INHIBITED)
            return MQRC_INHIBIT_VALUE_ERROR;
        attributes.inhibitPut = value;
        break;
    case MQIA_INHIBIT_GET:
        if (value != MQQA_GET_ALLOWED && value != MQQA_GET_INHIBITED)
            return MQRC_INHIBIT_VALUE_ERROR;
        attributes.inhibitGet = value;
        break;
    case MQIA_TRIGGER_CONTROL:
        if (value != MQTC_OFF && value != MQTC_ON)
            return MQRC_TRIGGER_CONTROL_ERROR;
        attributes.triggerControl = value;
        break;
    case MQIA_TRIGGER_TYPE:
        if (value < MQTT_NONE || value > MQTT_DEPTH)
            return MQRC_TRIGGER_TYPE_ERROR;
        attributes.triggerType = value;
        break;
    case MQIA_TRIGGER_DEPTH:
        if (value < 1)
            return MQRC_TRIGGER_DEPTH_ERROR;
        attributes.triggerDepth = value;
        break;
    case MQIA_TRIGGER_MSG_PRIORITY:
        if (value < 0 || value > MQPRI_MAX)
            return MQRC_TRIGGER_MSG_PRIORITY_ERR;
        attributes.triggerMsgPriority = value;
        break;
    default: break;
    }
    return MQRC_NONE;
}

} // namespace

// Only the pointers are kept, so the caller's arrays must stay valid until apply has returned.
QueueSettings::QueueSettings(MQLONG selectorCount, const MQLONG* selectors, MQLONG intAttrCount,
                             const MQLONG* intAttrs, MQLONG charAttrLength, const MQCHAR* charAttrs)
    : m_selectorCount(selectorCount), m_selectors(selectors), m_intAttrCount(intAttrCount),
      m_intAttrs(intAttrs), m_charAttrLength(charAttrLength), m_charAttrs(charAttrs)
{
}

MQLONG QueueSettings::check() const
{
    if (m_selectorCount < 0 || m_selectorCount > MQINQ_MAX_SELECTORS)
        return MQRC_SELECTOR_COUNT_ERROR;
    if (m_selectorCount > 0 && !m_selectors)
        return MQRC_SELECTOR_ERROR;
    // The count is known to be in range by now. With no selectors the range is empty, even for a
    // null array, and passes.
    const MQLONG* end = m_selectors + m_selectorCount;
    if (!std::all_of(m_selectors, end, settable))
        return MQRC_SELECTOR_ERROR;
    // Repeated selectors count each time: InhibitPut, TriggerData, InhibitPut needs two integers.
    // A negative count is refused here too, while surplus integers are accepted.
    const auto integers = std::count_if(m_selectors, end, isIntegerSelector);
    if (m_intAttrCount < integers)
        return MQRC_INT_ATTR_COUNT_ERROR;
    if (m_intAttrCount > 0 && !m_intAttrs)
        return MQRC_INT_ATTRS_ARRAY_ERROR;
    if (m_charAttrLength < 0)
        return MQRC_CHAR_ATTR_LENGTH_ERROR;
    if (m_charAttrLength > 0 && !m_charAttrs)
        return MQRC_CHAR_ATTRS_ERROR;
    return MQRC_NONE;
}

// TriggerData, the one character attribute, may be given shorter than its 64 characters (as some
// bindings pass the text's own length): the rest is blank, and trailing blanks are not kept.
MQLONG QueueSettings::apply(QueueAttributes& attributes) const
{
    // The values go into a copy, so a refusal at the third selector does not leave the first two
    // set.
    QueueAttributes changed = attributes;
    const MQLONG* intAttr = m_intAttrs;
    MQLONG charOffset = 0;
    for (const MQLONG* selector = m_selectors; selector != m_selectors + m_selectorCount;
         ++selector) {
        if (isIntegerSelector(*selector)) {
            // The pointer advances for integer selectors only: with TriggerData, TriggerDepth the
            // depth comes from the first integer. Nothing here guards the end of the array, so
            // check() must have passed.
            if (MQLONG reason = setInteger(changed, *selector, *intAttr++))
                return reason;
            continue;
        }
        // With 70 characters and TriggerData given twice, the first takes 64 and the second the
        // remaining 6.
        const MQLONG length =
            std::clamp<MQLONG>(m_charAttrLength - charOffset, 0, MQ_TRIGGER_DATA_LENGTH);
        std::string data(m_charAttrs ? m_charAttrs + charOffset : "", length);
        // A NUL ends the significant part, as in any character field.
        data.erase(std::min(data.find('\0'), data.size()));
        // For "AB  " the last non-blank is at 1, so erasing starts at 2. When all is blank, npos +
        // 1 wraps to 0 and the text becomes empty.
        data.erase(data.find_last_not_of(' ') + 1);
        changed.triggerData = data;
        charOffset += MQ_TRIGGER_DATA_LENGTH;
    }
    attributes = changed;
    return MQRC_NONE;
}

} // namespace qmgr
