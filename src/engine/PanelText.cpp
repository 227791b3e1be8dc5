// SPDX-License-Identifier: Apache-2.0
#include "engine/PanelText.h"

#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "engine/NumberText.h"
#include "engine/RelayPanel.h"
#include "engine/StampedNotice.h"
#include "files/Settings.h"

namespace engine {

namespace {

// Builds the window's display strings from call results, notices and message fields, keeping no
// state between calls. Numbers mostly go through numberText, and bytes from the message or the C
// library through fromHostBytes. N comes from the array type because a full MQCHAR field has no
// terminating NUL to measure by.
template <std::size_t N> QString fieldText(const mq::MQCHAR (&field)[N])
{
    return fromHostBytes(QByteArray(field, N));
}

} // namespace

QString resultText(const CallResult& result)
{
    // Indexed by the number of result.call, so the order here must follow that enumeration; a call
    // added there needs its prefix at the same place, or the lookup gives a wrong text or reads
    // past the end.
    static const char* const prefixes[] = {
        "MQCONN: CompCode = ", "MQOPEN: CompCode = ",  "MQGET: CompCode = ",
        "MQPUT: CompCode = ",  "MQCLOSE: CompCode = ", "MQDISC: CompCode = ",
        "MQCMIT: CompCode = ", "MQBACK: CompCode = "};
    return QLatin1String(prefixes[static_cast<int>(result.call)]) + numberText(result.compCode) +
           QLatin1String(", Reason Code = ") + numberText(result.reason);
}

QString noticeLine(const StampedNotice& notice)
{
    const QString line =
        QLatin1String(noticeText(notice.notice)) + fromHostBytes(dateTimeText(notice.at));
    // Only the note joins the line; the notice's cause and problem are left out.
    return notice.note.isEmpty() ? line : line + QLatin1Char(' ') + notice.note;
}

QString recoveryText(Notice alert)
{
    QString text = QLatin1String(noticeText(alert));
    // The 4 characters cut include the trailing blank, and the blank before "bad" stays to
    // separate "good". A text without that ending is kept whole: "Poison message " gives "Poison
    // message good".
    if (text.endsWith(QLatin1String("bad ")))
        text.chop(4);
    return text + QLatin1String("good");
}

QString countText(mq::MQLONG count)
{
    return QStringLiteral("Message N ") + numberText(count);
}

QString headerText(const mq::MQMD& md, HeaderField field)
{
    switch (field) {
    case HeaderField::CodedCharSetId: return numberText(md.CodedCharSetId);
    case HeaderField::Format: return fieldText(md.Format);
    case HeaderField::Priority: return numberText(md.Priority);
    case HeaderField::Persistence: return numberText(md.Persistence);
    case HeaderField::ReplyToQMgr: return fieldText(md.ReplyToQMgr);
    case HeaderField::UserIdentifier: return fieldText(md.UserIdentifier);
    case HeaderField::PutApplName: return fieldText(md.PutApplName);
    case HeaderField::PutDate: return fieldText(md.PutDate);
    case HeaderField::PutTime: return fieldText(md.PutTime);
    }
    return {};
}

QString dataText(QByteArrayView data)
{
    return fromHostBytes(files::withoutBlanksAround(data.toByteArray()));
}

// Can exceed what dataText shows, since the relay hands over at most kBufferSize bytes of data but
// the full length.
QString lengthText(mq::MQLONG length)
{
    return QString::number(length);
}

} // namespace engine
