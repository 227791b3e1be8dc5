#include "files/ActivityLog.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

namespace files {

ActivityLog::Result ActivityLog::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    if (openAtPath())
        return {};
    return {false, m_file.errorString()};
}

// Unbuffered, so that each write goes to the operating system at once and a write cut short
// reports how much of it reached the file.
bool ActivityLog::openAtPath()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
#ifndef Q_OS_WIN
    m_openId = {};
    struct stat info {};
    if (::fstat(m_file.handle(), &info) == 0)
        m_openId = {static_cast<std::uint64_t>(info.st_dev),
                    static_cast<std::uint64_t>(info.st_ino)};
#endif
    return true;
}

bool ActivityLog::isStillAtPath() const
{
#ifdef Q_OS_WIN
    // An open file cannot be deleted or moved away there.
    return true;
#else
    struct stat info {};
    return ::stat(QFile::encodeName(m_file.fileName()).constData(), &info) == 0 &&
           FileId{static_cast<std::uint64_t>(info.st_dev),
                  static_cast<std::uint64_t>(info.st_ino)} == m_openId;
#endif
}

bool ActivityLog::isOpen() const
{
    return m_file.isOpen();
}

bool ActivityLog::write(const QByteArray& line)
{
    if (!m_file.isOpen())
        return false;
    if (!isStillAtPath()) {
        m_file.close();
        if (!openAtPath())
            return false;
    }
    // One write call for the line and its end, so that a reader never sees half a line end.
    const QByteArray record = line + "\r\n";
    const qint64 written = m_file.write(record);
    if (written == record.size())
        return true;
    if (written > 0)
        m_file.resize(m_file.size() - written);
    return false;
}

void ActivityLog::close()
{
    m_file.close();
}

ActivityLog::Result ActivityLog::appendLine(const QString& path, const QByteArray& line)
{
    ActivityLog log;
    Result result = log.open(path);
    if (result && !log.write(line))
        result.ok = false;
    return result;
}

void ActivityLog::writeToStandardError(const QByteArray& line)
{
    const QByteArray record = line + "\r\n";
#ifdef Q_OS_WIN
    // The bytes as they are: no CR before each LF of the data.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stderr);
    std::fflush(stderr);
}

} // namespace files
