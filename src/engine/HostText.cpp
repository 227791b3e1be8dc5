// SPDX-License-Identifier: Apache-2.0
#include "engine/HostText.h"

#include "platform/HostCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace engine {

// Converts between QString and the host's single-byte text; both ways ask platform::hostCodePage
// first, so that they agree on Latin-1 or Qt's System converter.
QByteArray toHostBytes(const QString& text)
{
    if (platform::hostCodePage() == platform::HostCodePage::Latin1)
        return text.toLatin1();
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

QString fromHostBytes(const QByteArray& bytes)
{
    // Byte 0xE9 becomes U+00E9, and toHostBytes gives 0xE9 back.
    if (platform::hostCodePage() == platform::HostCodePage::Latin1)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(bytes);
}

} // namespace engine
