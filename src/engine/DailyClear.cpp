// SPDX-License-Identifier: Apache-2.0
#include "engine/DailyClear.h"

#include "engine/ClearSteps.h"
#include "engine/Clock.h"
#include "engine/RelayPanel.h"
#include "engine/StampedNotice.h"
#include "files/ActivityLog.h"
#include "files/LogFilePath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace engine {

namespace {

// Renames the file onto `to`, replacing what is there; why it could not, or empty.
QString moveOnto(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(QFileInfo(from).filesystemFilePath(),
                            QFileInfo(to).filesystemFilePath(), error);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

// Copies the file onto `to` with the mode given; why it could not, or empty. The copy replaces the
// file there only once it is complete, so a failed copy loses neither. Not QSaveFile: it follows a
// link at its file's name by itself, which could be one that another user put there since the
// name was found free.
QString copyOnto(const QString& from, const QString& to, QFileDevice::Permissions mode)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QString copied;
    {
        QTemporaryFile copy(to + QStringLiteral(".XXXXXX"));
        if (!copy.open() || !copy.setPermissions(mode))
            return copy.errorString();
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 16);
            if (chunk.isEmpty())
                return source.errorString();
            if (copy.write(chunk) != chunk.size())
                return copy.errorString();
        }
        if (!copy.flush())
            return copy.errorString();
        copy.setAutoRemove(false);
        copied = copy.fileName();
    } // closed for good: Windows renames no file that is open
    const QString why = moveOnto(copied, to);
    if (!why.isEmpty())
        QFile::remove(copied);
    return why;
}

} // namespace

DailyClear::DailyClear(ClearSteps& relay, const RelayPanel& panel, const Clock& clock)
    : m_relay(relay), m_panel(panel), m_clock(clock)
{
}

void DailyClear::tick()
{
    if (const QDateTime now = m_clock.now(); m_schedule.isDue(now, clearTime()))
        runClear(now);
    // Read the clock again: a clear that ran into the next minute arms the next day's clear.
    m_schedule.tickEnded(m_clock.now(), clearTime());
}

void DailyClear::relayStopped()
{
    m_schedule.relayStopped(m_clock.now(), clearTime());
}

QString DailyClear::clearTime() const
{
    return m_panel.field(Field::ClearTime);
}

void DailyClear::runClear(const QDateTime& now)
{
    m_relay.stop();
    m_schedule.clearRuns(now);
    const Fault fault = copyAndDeleteLog();
    std::optional<StampedNotice> alert;
    if (fault.alert)
        alert = StampedNotice{*fault.alert, m_clock.now(), std::nullopt, fault.reason, {}};
    m_relay.PurgeTarget2();
    m_relay.start();
    m_relay.clearEnded(alert);
}

// The Stop before it has closed the log: closed, it can be moved or deleted anywhere. The links of
// both paths stay as they are: the clear works on the files that they lead to.
DailyClear::Fault DailyClear::copyAndDeleteLog() const
{
    const QString logPath = m_panel.field(Field::LogPath);
    const QString copyPath = m_panel.field(Field::LogCopyPath);
    const files::LogFilePath log = files::LogFilePath::of(logPath);
    if (!log.problem.isEmpty())
        return {Notice::LogFileBad,
                "the log " + logPath + " is neither copied nor deleted: " + log.problem};
    const files::LogFilePath copy = files::LogFilePath::of(copyPath);
    if (!copy.problem.isEmpty())
        return {Notice::LogCopyBad,
                "the log copy " + copyPath + " is not written: " + copy.problem};
    if (!QFileInfo::exists(log.file))
        return {Notice::LogCopyBad, "the log copy " + copyPath + " is not written: the log " +
                                        logPath + " is not there"};
    if (log.file == copy.file)
        return {Notice::LogCopyBad, "the log copy " + copyPath + " is the log itself"};

    // The copy and the next log keep the mode that the operator gave the log.
    const QFileDevice::Permissions mode = QFile::permissions(log.file);
    // The fast path on one file system: the log becomes the copy at once, replacing the old copy.
    if (!moveOnto(log.file, copy.file).isEmpty()) {
        if (const QString why = copyOnto(log.file, copy.file, mode); !why.isEmpty())
            return {Notice::LogCopyBad, "the log copy " + copyPath + " is not written: " + why};
        if (QFile file(log.file); !file.remove())
            return {Notice::LogDeleteBad,
                    "the log " + logPath + " cannot be deleted: " + file.errorString()};
    }
    // Made here rather than by the Start that follows, which makes a new log readable by its
    // owner alone; a failure shows there.
    files::ActivityLog next;
    (void)next.open(logPath, mode);
    return {};
}

} // namespace engine
