// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

namespace engine {

// Conversions between the window's texts and the single-byte text that the queue manager, the
// settings file and the log use. Elsewhere than Windows the host code page is taken to be
// ISO 8859-1, where every byte is one character and back: no byte is ever changed or dropped. On
// Windows it is the system's ANSI code page.
QByteArray toHostBytes(const QString& text);
QString fromHostBytes(const QByteArray& bytes);

} // namespace engine
