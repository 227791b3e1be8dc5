#include "files/ActivityLog.h"

#include "platform/StandardStreams.h"

#include <cstdio>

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
    m_openId = platform::FileIdentity::ofDescriptor(m_file.handle());
    return true;
}

bool ActivityLog::isStillAtPath() const
{
    return platform::FileIdentity::ofPath(QFile::encodeName(m_file.fileName()).constData()) ==
           m_openId;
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
    // The bytes as they are: no CR before each LF of the data.
    platform::useBinaryStandardStreams();
    std::fwrite(record.constData(), 1, static_cast<std::size_t>(record.size()), stderr);
    std::fflush(stderr);
}

} // namespace files
