#include "engine/DailyClear.h"

#include "engine/ClearSteps.h"
#include "engine/Clock.h"
#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "engine/RelayPanel.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

namespace engine {

DailyClear::DailyClear(ClearSteps& relay, const RelayPanel& panel, const Clock& clock)
    : m_relay(relay), m_panel(panel), m_clock(clock)
{
}

void DailyClear::tick()
{
    if (m_schedule.isDue(m_clock.now(), clearTime()))
        runClear();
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

void DailyClear::runClear()
{
    m_relay.stop();
    m_schedule.clearRuns();
    const QByteArray alert = copyAndDeleteLog();
    m_relay.PurgeTarget2();
    m_relay.start();
    if (!alert.isEmpty())
        m_relay.showClearAlert(fromHostBytes(alert));
}

// The Stop before it has closed the log: closed, it can be moved or deleted anywhere.
QByteArray DailyClear::copyAndDeleteLog() const
{
    const QString logPath = m_panel.field(Field::LogPath);
    const QString copyPath = m_panel.field(Field::LogCopyPath);
    const QByteArray failedAt = dateTimeText(m_clock.now());

    const QString sourceName = QFileInfo(logPath).canonicalFilePath();
    if (sourceName.isEmpty() || sourceName == QFileInfo(copyPath).canonicalFilePath())
        return "Log copy bad " + failedAt;
    // The fast path on one file system: the log becomes the copy at once, replacing the old copy.
    // A log or copy path that is a link (to another disk, say) is copied through instead, so that
    // the link stays where it is.
    std::error_code error;
    if (!QFileInfo(logPath).isSymLink() && !QFileInfo(copyPath).isSymLink()) {
        std::filesystem::rename(std::filesystem::path(logPath.toStdU16String()),
                                std::filesystem::path(copyPath.toStdU16String()), error);
        if (!error)
            return {};
    }

    // The copy replaces the previous one only once it is complete, so a failed copy loses neither.
    QFile source(logPath);
    QSaveFile copy(copyPath);
    bool copied = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        copied = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    copied = copied && copy.commit();
    source.close(); // before the delete: an open file cannot be deleted on Windows

    if (!copied)
        return "Log copy bad " + failedAt;
    // The file itself, not a link to it: the link stays, and the next line makes the file anew.
    if (!QFile::remove(sourceName))
        return "Log delete bad " + failedAt;
    return {};
}

} // namespace engine
