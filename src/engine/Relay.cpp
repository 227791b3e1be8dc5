#include "engine/Relay.h"

#include "engine/Clock.h"
#include "engine/DailyClear.h"
#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "engine/ObjectName.h"
#include "engine/RelayPanel.h"
#include "files/Settings.h"
#include "mq/Mqi.h"

#include <cstring>
#include <limits>

namespace engine {

using namespace mq;

namespace {

constexpr const char* kHintTitle = "ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME";
constexpr int kClearInterval = 60000;

template <std::size_t N> QString fieldText(const MQCHAR (&field)[N])
{
    return fromHostBytes(QByteArray(field, N));
}

// Only blanks, not the other white space: a CR or LF at the end of the data stays on show.
QByteArray withoutBlanksAround(const QByteArray& bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && bytes[begin] == ' ')
        ++begin;
    while (end > begin && bytes[end - 1] == ' ')
        --end;
    return bytes.mid(begin, end - begin);
}

} // namespace

class Relay::Busy {
public:
    explicit Busy(int& depth) : m_depth(depth) { ++m_depth; }
    ~Busy() { --m_depth; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    int& m_depth;
};

// What tells the basic and the additional put apart.
struct Relay::Target {
    Control field;
    const char* connectAlert;
    const char* hint;
    const char* notOk;
};

Relay::Relay(RelayPanel& panel, const Mqi& mqi, const Clock& clock)
    : m_panel(panel), m_mqi(mqi), m_clock(clock),
      m_dailyClear(std::make_unique<DailyClear>(*this, m_state, m_panel, m_mqi, m_clock, m_log))
{
}

Relay::~Relay() = default;

void Relay::load(const std::optional<files::Settings>& settings)
{
    m_state.ClearArmed = true;
    m_panel.setText(Control::txtQueue,
                    settings ? fromHostBytes(settings->sourceQueue) : QStringLiteral("TEMP"));
    m_panel.setText(Control::txtQueue1, settings ? fromHostBytes(settings->targetQueue1)
                                                 : QStringLiteral("TEMP_TAGET1"));
    m_panel.setText(Control::txtQueue2, settings ? fromHostBytes(settings->targetQueue2)
                                                 : QStringLiteral("TEMP_TAGET2"));
    m_state.GetMode = RelayState::kRemove;
    m_panel.setInterval(Timer::Timer2, 0);
    if (settings && settings->autoStart())
        start();
}

void Relay::start()
{
    const Busy busy(m_busy);
    m_panel.setEnabled(Control::Check1, false);
    m_panel.setEnabled(Control::cmdStart, false);
    m_panel.setEnabled(Control::cmdStop, true);
    m_state.BasicPutFailed = false;
    m_panel.setText(Control::Label5, QString());
    m_panel.setText(Control::Label6, QString());
    m_state.runState = RunState::Empty;
    m_state.DataLength = 0;
    m_state.MessageCount = 0;
    for (Control field : {Control::listLog1, Control::listLog2, Control::listLog3,
                          Control::listLog4, Control::listLog5, Control::listLog6,
                          Control::listLog7, Control::listLog8, Control::listLog9})
        m_panel.setText(field, QString());
    m_state.GetMode = RelayState::kBrowse;
    OpenSourceQueue();
    if (m_state.runState == RunState::NO) {
        disarmTimers();
        return;
    }
    // Checked before anything is logged, so that a run that cannot be timed leaves no START line.
    bool isNumber = false;
    const int interval = m_panel.text(Control::monInterval).trimmed().toInt(&isNumber);
    if (!isNumber || interval < 0)
        return startFailed("Monitoring interval bad ");

    const bool logging = !m_panel.isTicked(Control::Check1);
    const QByteArray startLine =
        (logging ? "START EXECUTION with logging " : "START EXECUTION without logging ") +
        dateTime();
    if (!files::ActivityLog::appendLine(m_state.LogPath, startLine))
        return startFailed("Log file bad ");
    if (logging && !m_log.open(m_state.LogPath))
        return startFailed("Log file bad ");

    m_panel.setInterval(Timer::Timer1, interval);
    m_panel.setInterval(Timer::Timer2, kClearInterval);
    monitoringTick();
    clearTick();
}

// Stop first, then the alert, so that it is the alert that stays on show.
void Relay::startFailed(const char* alert)
{
    stop();
    m_panel.setText(Control::Label5, stamped(alert));
}

void Relay::stop()
{
    const Busy busy(m_busy);
    disarmTimers();
    m_state.runState = RunState::NO;
    CloseSourceAndDisconnect();
    m_panel.setEnabled(Control::Check1, true);
    m_panel.setEnabled(Control::cmdStop, false);
    m_panel.setEnabled(Control::cmdStart, true);
    // A STOP line that cannot be written is dropped without a word; the relay is stopped anyway.
    if (m_panel.isTicked(Control::Check1))
        files::ActivityLog::appendLine(m_state.LogPath,
                                       "STOP EXECUTION without logging " + dateTime());
    else
        m_log.write("STOP EXECUTION with logging " + dateTime());
    m_log.close();
}

void Relay::monitoringTick()
{
    const Busy busy(m_busy);
    if (m_state.runState == RunState::NO) {
        disarmTimers();
        return;
    }
    if (m_state.BasicPutFailed)
        return;

    m_state.GetMode = RelayState::kBrowse;
    OpenSourceQueue();
    GetSourceMessage();
    if (m_state.DataLength == 0)
        return;

    m_panel.setText(Control::Label5, QString());
    const bool basicPutMade = PutToTarget1();
    if (!m_panel.isTicked(Control::Check1))
        PutToTarget2();
    if (m_state.BasicPutFailed) {
        m_panel.setText(Control::Label6, stamped("Basic put bad "));
        stop();
        return;
    }
    if (!basicPutMade) {
        CloseSourceAndDisconnect();
        return;
    }

    m_state.GetMode = RelayState::kRemove;
    if (GetSourceMessage() == MQCC_FAILED) {
        // Nothing was removed: the message, if it is still there, is relayed again later.
        m_panel.setText(Control::Label5, stamped("Source get bad "));
        return;
    }
    m_panel.setText(Control::Label6, stamped("All good "));
    if (m_state.MessageCount < std::numeric_limits<MQLONG>::max())
        ++m_state.MessageCount;
    if (m_panel.text(Control::Label5).isEmpty())
        m_panel.setText(Control::Label5,
                        QStringLiteral("Message N ") + numberText(m_state.MessageCount));
}

void Relay::clearTick()
{
    const Busy busy(m_busy);
    m_dailyClear->tick();
}

void Relay::timer1Expired()
{
    if (m_busy == 0)
        monitoringTick();
}

void Relay::timer2Expired()
{
    if (m_busy == 0)
        clearTick();
}

void Relay::OpenSourceQueue()
{
    m_state.LogPath = m_panel.text(Control::txtlogpath);
    connectIfNeeded("QM MQCONN bad ");
    if (m_state.Hconn == 0)
        return;

    MQOD od = MQOD_DEFAULT;
    m_state.runState = RunState::OK;
    setObjectName(od, toHostBytes(m_panel.text(Control::txtQueue)));
    const MQLONG options =
        m_state.GetMode == RelayState::kBrowse ? MQOO_BROWSE : MQOO_INPUT_AS_Q_DEF;
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQOPEN(m_state.Hconn, &od, options, &m_state.Hobj, &compCode, &reason);
    showResult(MqiCall::MQOPEN, compCode, reason);
    if (compCode == MQCC_OK)
        return;
    if (reason == MQRC_UNKNOWN_OBJECT_NAME) {
        m_panel.showHint(
            QStringLiteral(
                "HINT: Check the spelling of the SOURCE Queue name, which is Case-Sensitive."),
            QLatin1String(kHintTitle));
        m_panel.setFocus(Control::txtQueue);
    }
    stop();
    m_state.runState = RunState::NO;
}

MQLONG Relay::GetSourceMessage()
{
    OpenSourceQueue();
    m_state.Buffer.fill(' ');
    m_state.DataLength = 0;

    MQGMO gmo = MQGMO_DEFAULT;
    gmo.Options = m_state.GetMode;
    gmo.WaitInterval = 1000;
    MQMD md = MQMD_DEFAULT;
    // The removing get takes the message that was browsed and put, or none: never another one.
    if (m_state.GetMode == RelayState::kRemove)
        std::memcpy(md.MsgId, m_browsedMsgId.data(), m_browsedMsgId.size());
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQGET(m_state.Hconn, m_state.Hobj, &md, &gmo, RelayState::kBufferSize,
                m_state.Buffer.data(), &m_state.DataLength, &compCode, &reason);
    showResult(MqiCall::MQGET, compCode, reason);

    if (compCode != MQCC_FAILED && m_state.DataLength != 0) {
        if (m_state.GetMode == RelayState::kBrowse)
            std::memcpy(m_browsedMsgId.data(), md.MsgId, m_browsedMsgId.size());
        showHeader(md);
        if (m_state.GetMode == RelayState::kRemove && !m_panel.isTicked(Control::Check1))
            logMessage(md);
    }
    CloseSourceAndDisconnect();
    return compCode;
}

void Relay::CloseSourceAndDisconnect()
{
    m_panel.setText(Control::cboAPIRC, QString());
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    if (m_state.Hobj > 0) {
        m_mqi.MQCLOSE(m_state.Hconn, &m_state.Hobj, MQCO_NONE, &compCode, &reason);
        showResult(MqiCall::MQCLOSE, compCode, reason);
    }
    if (m_state.Hconn > 0) {
        m_mqi.MQDISC(&m_state.Hconn, &compCode, &reason);
        showResult(MqiCall::MQDISC, compCode, reason);
    }
    if (compCode != MQCC_OK)
        m_panel.setText(Control::Label5, stamped("QM MQCONN bad "));
}

bool Relay::PutToTarget1()
{
    static const Target basic{
        Control::txtQueue1, "OpenTarget1 bad ",
        "HINT: Check the spelling of the TARGET Queue1 name, which is Case-Sensitive.",
        "Target1 bad "};
    const std::optional<MQLONG> compCode = putToTarget(basic);
    if (!compCode)
        return false;
    if (*compCode == MQCC_OK)
        return true;
    m_state.BasicPutFailed = true;
    const QString line = stamped("Basic put bad ");
    m_panel.setText(Control::Label6, line);
    m_panel.setText(Control::Label5, line);
    return false;
}

void Relay::PutToTarget2()
{
    static const Target additional{
        Control::txtQueue2, "OpenTarget2 bad ",
        "HINT: Check the spelling of the TARGET Queue2 name, which is Case-Sensitive.",
        "Target2 bad "};
    const std::optional<MQLONG> compCode = putToTarget(additional);
    if (compCode && *compCode != MQCC_OK)
        m_panel.setText(Control::Label5, stamped("Additional put bad "));
}

std::optional<MQLONG> Relay::putToTarget(const Target& target)
{
    connectIfNeeded(target.connectAlert);
    if (m_state.Hconn == 0)
        return std::nullopt;

    MQOD od = MQOD_DEFAULT;
    // Unlike the source queue and the purge, the targets' names are trimmed.
    setObjectName(od, toHostBytes(m_panel.text(target.field).trimmed()));
    // The step never closes this handle: the disconnect that ends the tick releases it.
    MQHOBJ hobj = 0;
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQOPEN(m_state.Hconn, &od, MQOO_OUTPUT, &hobj, &compCode, &reason);
    showResult(MqiCall::MQOPEN, compCode, reason);
    if (compCode != MQCC_OK) {
        if (reason == MQRC_UNKNOWN_OBJECT_NAME) {
            m_panel.showHint(QLatin1String(target.hint), QLatin1String(kHintTitle));
            m_panel.setFocus(target.field);
        }
        stop();
        m_state.runState = RunState::NO;
    }
    if (m_state.runState != RunState::OK) {
        const QString line = stamped(target.notOk);
        m_panel.setText(Control::Label6, line);
        m_panel.setText(Control::Label5, line);
        return std::nullopt;
    }

    MQMD md = MQMD_DEFAULT;
    std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    MQPMO pmo = MQPMO_DEFAULT;
    m_mqi.MQPUT(m_state.Hconn, hobj, &md, &pmo, m_state.DataLength, m_state.Buffer.data(),
                &compCode, &reason);
    showResult(MqiCall::MQPUT, compCode, reason);
    return compCode;
}

void Relay::disarmTimers()
{
    m_panel.setInterval(Timer::Timer1, 0);
    m_panel.setInterval(Timer::Timer2, 0);
}

// Connects when there is no connection; the alert goes to Label5 when MQCONN fails.
void Relay::connectIfNeeded(const char* alert)
{
    if (m_state.Hconn > 0)
        return;
    MQCHAR defaultQueueManager[MQ_Q_MGR_NAME_LENGTH] = {};
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQCONN(defaultQueueManager, &m_state.Hconn, &compCode, &reason);
    showResult(MqiCall::MQCONN, compCode, reason);
    if (compCode == MQCC_FAILED)
        m_panel.setText(Control::Label5, stamped(alert));
}

void Relay::showResult(MqiCall call, MQLONG compCode, MQLONG reason)
{
    m_panel.setText(Control::cboAPIRC, apiResultLine(call, compCode, reason));
}

void Relay::showHeader(const MQMD& md)
{
    m_panel.setText(Control::listLog1, numberText(md.CodedCharSetId));
    m_panel.setText(Control::listLog2, fieldText(md.Format));
    m_panel.setText(Control::listLog3, numberText(md.Priority));
    m_panel.setText(Control::listLog4, numberText(md.Persistence));
    m_panel.setText(Control::listLog5, fieldText(md.ReplyToQMgr));
    m_panel.setText(Control::listLog6, fieldText(md.UserIdentifier));
    m_panel.setText(Control::listLog7, fieldText(md.PutApplName));
    m_panel.setText(Control::listLog8, fieldText(md.PutDate));
    m_panel.setText(Control::listLog9, fieldText(md.PutTime));
    m_panel.setText(Control::txtBrowse, QString());
    // Beyond the data, Buffer holds only the blanks that it was filled with before the get.
    m_panel.setText(Control::txtBrowse,
                    fromHostBytes(withoutBlanksAround(m_state.Buffer.left(m_state.DataLength))));
    m_panel.setText(Control::Length, QString::number(m_state.DataLength));
}

// Time stamp|PutDate|PutTime|data||CR; the log adds CR LF. A message longer than the buffer is
// logged with the part of it that the buffer holds.
void Relay::logMessage(const MQMD& md)
{
    const QByteArray line = dateTime().left(21) + '|' + QByteArray(md.PutDate, sizeof md.PutDate) +
                            '|' + QByteArray(md.PutTime, sizeof md.PutTime) + '|' +
                            m_state.Buffer.left(m_state.DataLength) + "||\r";
    // The log is closed when a Stop ran earlier in this tick: the line then goes in on its own.
    if (m_log.write(line) || files::ActivityLog::appendLine(m_state.LogPath, line))
        return;
    m_panel.setText(Control::Label5, stamped("Log write bad "));
}

QString Relay::stamped(const char* text) const
{
    return QLatin1String(text) + fromHostBytes(dateTime());
}

QByteArray Relay::dateTime() const
{
    return dateTimeText(m_clock.now());
}

} // namespace engine
