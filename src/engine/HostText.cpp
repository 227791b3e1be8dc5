#include "engine/HostText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace engine {

#ifdef Q_OS_WIN
QByteArray toHostBytes(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

QString fromHostBytes(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(bytes);
}
#else
QByteArray toHostBytes(const QString& text)
{
    return text.toLatin1();
}

QString fromHostBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}
#endif

} // namespace engine
