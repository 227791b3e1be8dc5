// SPDX-License-Identifier: Apache-2.0
#include "files/ActivityLog.h"

#include "files/LogFilePath.h"
#include "platform/StandardStreams.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstdio>

namespace files {

ActivityLog::ActivityLog(Seconds seconds) : m_seconds(std::move(seconds)) {}

qint64 ActivityLog::now() const
{
    return m_seconds ? m_seconds() : QDateTime::currentSecsSinceEpoch();
}

ActivityLog::Result ActivityLog::open(const QString& path, QFileDevice::Permissions ifMissing)
{
    close();
    m_path = path;
    if (QString problem = openAtPath(ifMissing); !problem.isEmpty())
        return {false, std::move(problem)};
    return {};
}

// Unbuffered, so that each write goes to the operating system at once and a write cut short
// reports how much of it reached the file.
QString ActivityLog::openAtPath(QFileDevice::Permissions ifMissing)
{
    const LogFilePath target = LogFilePath::of(m_path);
    if (!target.problem.isEmpty())
        return target.problem;
    m_file.setFileName(target.file);
    // An existing file is opened as it is. A missing one is made with O_EXCL, which follows no
    // link: one that another user put at its name since it was found missing makes the open fail
    // rather than lead it elsewhere.
    constexpr QIODevice::OpenMode kAppend =
        QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered;
    if (!m_file.open(kAppend | QIODevice::ExistingOnly)) {
        if (QFileInfo::exists(target.file) || !m_file.open(kAppend | QIODevice::NewOnly, ifMissing))
            return m_file.errorString();
        m_file.setPermissions(ifMissing); // exactly, whatever the umask
    }
    m_openId = platform::FileIdentity::ofDescriptor(m_file.handle());
    m_checkedAt = now();
    return {};
}

bool ActivityLog::isStillAtPath() const
{
    return platform::FileIdentity::ofPath(QFile::encodeName(m_path).constData()) == m_openId;
}

bool ActivityLog::isOpen() const
{
    return m_file.isOpen();
}

bool ActivityLog::write(const QByteArray& line)
{
    if (!m_file.isOpen())
        return false;
    // Once a second rather than before every line, which would add a system call to each.
    if (const qint64 second = now(); second != m_checkedAt) {
        m_checkedAt = second;
        if (!isStillAtPath()) {
            m_file.close();
            if (!openAtPath(kOwnerOnly).isEmpty())
                return false;
        }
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
