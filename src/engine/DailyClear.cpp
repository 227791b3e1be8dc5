#include "engine/DailyClear.h"

#include "engine/Clock.h"
#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "engine/ObjectName.h"
#include "engine/Relay.h"
#include "engine/RelayPanel.h"
#include "engine/RelayState.h"
#include "files/ActivityLog.h"
#include "mq/Mqi.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTime>

#include <filesystem>

namespace engine {

DailyClear::DailyClear(Relay& relay, RelayState& state, RelayPanel& panel, const mq::Mqi& mqi,
                       const Clock& clock, files::ActivityLog& log)
    : m_relay(relay), m_state(state), m_panel(panel), m_mqi(mqi), m_clock(clock), m_log(log)
{
}

void DailyClear::tick()
{
    const QDateTime now = m_clock.now();
    if (m_state.ClearArmed &&
        (isClearMinute() || missedClearMinute(now) || m_clearOwedOn == now.date()))
        runClear();
    // Read the clock again: a clear that ran into the next minute arms the next day's clear.
    if (!isClearMinute())
        m_state.ClearArmed = true;
    m_previousTick = m_clock.now();
}

// cleartime is "h:mm" (the field holds four characters); any other text never matches.
QDateTime DailyClear::clearTimeOn(const QDateTime& now) const
{
    const QString text = m_panel.text(Control::cleartime);
    const QTime clearTime =
        text.size() == 4 ? QTime::fromString(text, QStringLiteral("h:mm")) : QTime();
    return clearTime.isValid() ? QDateTime(now.date(), clearTime) : QDateTime();
}

bool DailyClear::isClearMinute() const
{
    const QDateTime now = m_clock.now();
    const QDateTime clearTime = clearTimeOn(now);
    return clearTime.isValid() && now.time().hour() == clearTime.time().hour() &&
           now.time().minute() == clearTime.time().minute();
}

bool DailyClear::missedClearMinute(const QDateTime& now) const
{
    const QDateTime clearTime = clearTimeOn(now);
    return clearTime.isValid() && m_previousTick.isValid() && m_previousTick < clearTime &&
           now >= clearTime.addSecs(60);
}

void DailyClear::relayStopped()
{
    const QDateTime now = m_clock.now();
    if (missedClearMinute(now))
        m_clearOwedOn = now.date();
    m_previousTick = QDateTime();
}

void DailyClear::runClear()
{
    m_state.ClearArmed = false;
    m_relay.stop();
    const QByteArray alert = copyAndDeleteLog();
    PurgeTarget2();
    // Owed no longer, whatever the Stop above found.
    m_clearOwedOn = QDate();
    m_relay.start();
    if (alert.isEmpty())
        return;
    // Start empties Label5, so the alert goes up after it. A Start that failed keeps its own alert
    // there, and the copy's alert goes to the state line, which that Start left empty.
    const bool startFailedWithAlert =
        m_state.runState == RunState::NO && !m_panel.text(Control::Label5).isEmpty();
    m_panel.setText(startFailedWithAlert ? Control::Label6 : Control::Label5, fromHostBytes(alert));
}

QByteArray DailyClear::copyAndDeleteLog()
{
    const QString logPath = m_panel.text(Control::txtlogpath);
    const QString copyPath = m_panel.text(Control::txtlogcopypath);
    const QByteArray failedAt = dateTimeText(m_clock.now());

    m_log.close(); // Stop has closed it already; closed, it can be moved or deleted anywhere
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

void DailyClear::PurgeTarget2()
{
    m_relay.connectIfNeeded("OpenTarget2 bad ");
    if (m_state.Hconn == 0)
        return;

    // Untrimmed, unlike the puts: a name with a leading blank names no queue here.
    mq::MQOD od = mq::MQOD_DEFAULT;
    mq::MQLONG compCode = mq::MQCC_FAILED;
    mq::MQLONG reason = mq::MQRC_UNKNOWN_OBJECT_NAME;
    if (setObjectName(od, toHostBytes(m_panel.text(Control::txtQueue2))))
        m_mqi.MQOPEN(m_state.Hconn, &od, mq::MQOO_INPUT_AS_Q_DEF, &m_state.Hobj, &compCode,
                     &reason);

    if (compCode == mq::MQCC_OK) {
        // A message longer than Buffer ends its get with a warning and stays on the queue; the
        // next get accepts the truncation and so removes it.
        mq::MQLONG options = mq::MQGMO_NO_WAIT;
        do {
            mq::MQGMO gmo = mq::MQGMO_DEFAULT;
            gmo.Options = options;
            gmo.WaitInterval = 1000;
            mq::MQMD md = mq::MQMD_DEFAULT;
            m_state.Buffer.fill(' ', RelayState::kBufferSize);
            m_state.DataLength = 0;
            compCode = 0;
            reason = 0;
            m_mqi.MQGET(m_state.Hconn, m_state.Hobj, &md, &gmo, RelayState::kBufferSize,
                        m_state.wholeBuffer(), &m_state.DataLength, &compCode, &reason);
            options =
                compCode == mq::MQCC_WARNING ? mq::MQGMO_ACCEPT_TRUNCATED_MSG : mq::MQGMO_NO_WAIT;
        } while (compCode != mq::MQCC_FAILED);
    }

    if (m_state.Hobj != 0)
        m_mqi.MQCLOSE(m_state.Hconn, &m_state.Hobj, mq::MQCO_NONE, &compCode, &reason);
}

} // namespace engine
