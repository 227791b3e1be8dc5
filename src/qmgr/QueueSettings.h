// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"

namespace qmgr {

struct QueueAttributes;

// MQSET's parameters, checked as the MQI does, before the queue is read: the counts, the arrays
// and the selectors (only the attributes an application may set: InhibitPut, InhibitGet and the
// trigger attributes). apply then checks the values and sets them, all or none.
class QueueSettings {
public:
    QueueSettings(mq::MQLONG selectorCount, const mq::MQLONG* selectors, mq::MQLONG intAttrCount,
                  const mq::MQLONG* intAttrs, mq::MQLONG charAttrLength,
                  const mq::MQCHAR* charAttrs);

    // MQRC_NONE, or the reason the parameters are refused.
    mq::MQLONG check() const;
    // The values into attributes, or the reason one is refused (attributes then unchanged).
    mq::MQLONG apply(QueueAttributes& attributes) const;

private:
    mq::MQLONG m_selectorCount = 0;
    const mq::MQLONG* m_selectors = nullptr;
    mq::MQLONG m_intAttrCount = 0;
    const mq::MQLONG* m_intAttrs = nullptr;
    mq::MQLONG m_charAttrLength = 0;
    const mq::MQCHAR* m_charAttrs = nullptr;
};

} // namespace qmgr
