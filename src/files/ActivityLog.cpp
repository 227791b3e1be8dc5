#include "files/ActivityLog.h"

namespace files {

bool ActivityLog::open(const QString& path)
{
    close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool ActivityLog::isOpen() const
{
    return m_file.isOpen();
}

bool ActivityLog::write(const QByteArray& line)
{
    if (!m_file.isOpen())
        return false;
    // One write call for the line and its end, so that a reader never sees half a line end.
    const QByteArray record = line + "\r\n";
    return m_file.write(record) == record.size() && m_file.flush();
}

void ActivityLog::close()
{
    m_file.close();
}

bool ActivityLog::appendLine(const QString& path, const QByteArray& line)
{
    ActivityLog log;
    return log.open(path) && log.write(line);
}

} // namespace files
