// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/CallResult.h"
#include "mq/MqiDefinitions.h"

#include <QByteArrayView>
#include <QString>

namespace engine {

enum class HeaderField;
struct StampedNotice;
enum class Notice;

// The texts of the window's displays, made from the values that the engine hands over. A panel
// formats what it shows when it shows it: the window once a frame, a panel without a window only
// what it writes out.

// The result line of an MQI call: "MQOPEN: CompCode =  2, Reason Code =  2085".
QString resultText(const CallResult& result);
// The notice's text followed by DateTimeText of its moment and, after a blank, its note:
// "All good 12/22/26 07:00:15".
QString noticeLine(const StampedNotice& notice);
// What says that an alert ended, from its text: "QM MQCONN good" for "QM MQCONN bad ".
QString recoveryText(Notice alert);
// The message count in the alert line: "Message N  1".
QString countText(mq::MQLONG count);
// A header field of the message got, as the MQMD holds it: a number as NumberText, a character
// field all of it, trailing blanks included.
QString headerText(const mq::MQMD& md, HeaderField field);
// The data of the message got without the blanks around it; only blanks: a CR or LF at its end
// stays on show.
QString dataText(QByteArrayView data);
// Its whole length in plain decimal: "11".
QString lengthText(mq::MQLONG length);

} // namespace engine
