#include "engine/NumberText.h"

namespace engine {

QString numberText(mq::MQLONG value)
{
    return value >= 0 ? QLatin1Char(' ') + QString::number(value) : QString::number(value);
}

QString apiResultLine(MqiCall call, mq::MQLONG compCode, mq::MQLONG reason)
{
    static const char* const prefixes[] = {"MQCONN: CompCode = ", "MQOPEN: CompCode = ",
                                           "MQGET: CompCode = ",  "MQPUT: CompCode = ",
                                           "MQCLOSE: CompCode = ", "MQDISC: CompCode = "};
    return QLatin1String(prefixes[static_cast<int>(call)]) + numberText(compCode) +
           QLatin1String(", Reason Code = ") + numberText(reason);
}

} // namespace engine
