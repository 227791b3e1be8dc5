// SPDX-License-Identifier: Apache-2.0
#include "app/RotatingFile.h"

#include <QFileInfo>

namespace app {

RotatingFile::RotatingFile(const QString& path, qint64 limit, int kept)
    : m_file(path), m_limit(limit), m_kept(kept)
{
}

// Unbuffered, so each write goes straight to the system and the size that write() tests is the
// file's real one.
bool RotatingFile::open()
{
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

QString RotatingFile::copyPath(int number) const
{
    const QFileInfo file(m_file.fileName());
    const QString suffix = file.suffix().isEmpty() ? QString() : '.' + file.suffix();
    return file.path() + '/' + file.completeBaseName() + '.' + QString::number(number) + suffix;
}

// Goes line by line, and rotates just at a line's start. With a limit of 100 and 90 bytes in the
// file, a 20-byte line goes to a new file; the later pieces of a begun line stay with it. An empty
// file is not rotated.
void RotatingFile::write(const QByteArray& bytes)
{
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype length = (end < 0 ? bytes.size() : end + 1) - from;
        if (m_atLineStart && m_file.size() > 0 && m_file.size() + length > m_limit)
            rotate();
        m_file.write(bytes.constData() + from, length);
        m_atLineStart = end >= 0;
        from += length;
    }
}

// From the oldest down, as QFile::rename does not overwrite: with two kept, copy 2 is removed, 1
// becomes 2, then the file becomes 1.
void RotatingFile::rotate()
{
    m_file.close();
    QFile::remove(copyPath(m_kept));
    for (int number = m_kept - 1; number >= 1; --number)
        QFile::rename(copyPath(number), copyPath(number + 1));
    QFile::rename(m_file.fileName(), copyPath(1));
    open();
}

} // namespace app
