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

namespace engine {

DailyClear::DailyClear(Relay& relay, RelayState& state, RelayPanel& panel, const mq::Mqi& mqi,
                       const Clock& clock, files::ActivityLog& log)
    : m_relay(relay), m_state(state), m_panel(panel), m_mqi(mqi), m_clock(clock), m_log(log)
{
}

void DailyClear::tick()
{
    if (m_state.ClearArmed && isClearMinute())
        runClear();
    // Read the clock again: a clear that ran into the next minute arms the next day's clear.
    if (!isClearMinute())
        m_state.ClearArmed = true;
}

// cleartime is "h:mm" (the field holds four characters); any other text never matches.
bool DailyClear::isClearMinute() const
{
    const QString text = m_panel.text(Control::cleartime);
    const QTime clearTime =
        text.size() == 4 ? QTime::fromString(text, QStringLiteral("h:mm")) : QTime();
    const QTime now = m_clock.now().time();
    return clearTime.isValid() && now.hour() == clearTime.hour() &&
           now.minute() == clearTime.minute();
}

void DailyClear::runClear()
{
    m_state.ClearArmed = false;
    m_relay.stop();
    const QByteArray alert = copyAndDeleteLog();
    PurgeTarget2();
    m_relay.start();
    // Start empties Label5, so the alert goes up after it; a Start that failed keeps its own.
    if (!alert.isEmpty() && m_state.runState != RunState::NO)
        m_panel.setText(Control::Label5, fromHostBytes(alert));
}

QByteArray DailyClear::copyAndDeleteLog()
{
    const QString logPath = m_panel.text(Control::txtlogpath);
    const QString copyPath = m_panel.text(Control::txtlogcopypath);
    const QByteArray failedAt = dateTimeText(m_clock.now());

    // The copy replaces the previous one only once it is complete, so a failed copy loses neither.
    QFile source(logPath);
    QSaveFile copy(copyPath);
    const QString sourceName = QFileInfo(logPath).canonicalFilePath();
    bool copied = !sourceName.isEmpty() && sourceName != QFileInfo(copyPath).canonicalFilePath() &&
                  source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    while (copied && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        copied = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    copied = copied && copy.commit();
    source.close(); // before the delete: an open file cannot be deleted on Windows

    m_log.close();
    if (!copied)
        return "Log copy bad " + failedAt;
    if (!QFile::remove(logPath))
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
    setObjectName(od, toHostBytes(m_panel.text(Control::txtQueue2)));
    mq::MQLONG compCode = 0;
    mq::MQLONG reason = 0;
    m_mqi.MQOPEN(m_state.Hconn, &od, mq::MQOO_INPUT_AS_Q_DEF, &m_state.Hobj, &compCode, &reason);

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
                        m_state.Buffer.data(), &m_state.DataLength, &compCode, &reason);
            options =
                compCode == mq::MQCC_WARNING ? mq::MQGMO_ACCEPT_TRUNCATED_MSG : mq::MQGMO_NO_WAIT;
        } while (compCode != mq::MQCC_FAILED);
    }

    if (m_state.Hobj != 0)
        m_mqi.MQCLOSE(m_state.Hconn, &m_state.Hobj, mq::MQCO_NONE, &compCode, &reason);
}

} // namespace engine
