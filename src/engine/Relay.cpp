// SPDX-License-Identifier: Apache-2.0
#include "engine/Relay.h"

#include "engine/Clock.h"
#include "engine/DailyClear.h"
#include "engine/DateTimeText.h"
#include "engine/HostText.h"
#include "engine/ObjectName.h"
#include "engine/RelayDefaults.h"
#include "engine/RelayPanel.h"
#include "files/LogFormat.h"
#include "files/SettingsFile.h"
#include "mq/Mqi.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine {

using namespace mq;

namespace {

constexpr const char* kHintTitle = "ReasonCode = (2085) - MQRC_UNKNOWN_OBJECT_NAME";

// How long a get waits for a message when its options ask it to wait (the removing get).
constexpr MQLONG kGetWaitInterval = 1000;

// How often a browse grows its buffer to a longer message's length and browses again: the first
// message can change between two browses, so the length reported may have to be taken more than
// once, but not without end.
constexpr int kBrowseGrowths = 3;

template <std::size_t N> QByteArray fieldBytes(const MQCHAR (&field)[N])
{
    return QByteArray(field, N);
}
template <std::size_t N> QByteArray fieldBytes(const MQBYTE (&field)[N])
{
    return QByteArray(reinterpret_cast<const char*>(field), N);
}

// The monitoring interval: a whole number from 0 to 2147483647 between blanks; nothing else.
std::optional<int> monitoringInterval(const QByteArray& text)
{
    const QByteArray digits = files::withoutBlanksAround(text);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool isNumber = false;
    const int interval = digits.toInt(&isNumber);
    return isNumber ? std::optional(interval) : std::nullopt;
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
    // A failed basic put stops the relay's ticks (BasicPutFailed) and is shown in the state line
    // too; a failed additional put only shows its alert.
    enum class Kind { Basic, Additional };

    Kind kind;
    // Its place in m_targetHobj.
    int slot;
    Field queue;
    Notice connectAlert;
    const char* hint;
    Notice notOk;
    Notice putFailed;
};

const Relay::Target Relay::kTarget1{
    Target::Kind::Basic,
    0,
    Field::Target1Queue,
    Notice::OpenTarget1Bad,
    "HINT: Check the spelling of the TARGET Queue1 name, which is Case-Sensitive.",
    Notice::Target1Bad,
    Notice::BasicPutBad};

const Relay::Target Relay::kTarget2{
    Target::Kind::Additional,
    1,
    Field::Target2Queue,
    Notice::OpenTarget2Bad,
    "HINT: Check the spelling of the TARGET Queue2 name, which is Case-Sensitive.",
    Notice::Target2Bad,
    Notice::AdditionalPutBad};

Relay::Relay(RelayPanel& panel, const Mqi& mqi, const Clock& clock)
    : m_panel(panel), m_mqi(mqi), m_clock(clock),
      m_log([&clock] { return clock.now().toSecsSinceEpoch(); }),
      m_dailyClear(std::make_unique<DailyClear>(static_cast<ClearSteps&>(*this), m_panel, m_clock))
{
}

Relay::~Relay() = default;

const ClearSchedule& Relay::clearSchedule() const
{
    return m_dailyClear->schedule();
}

void Relay::load(const files::SettingsFile& file)
{
    const std::optional<files::Settings>& settings = file.settings;
    m_dailyClear->arm();
    m_panel.setField(Field::SourceQueue, settings ? fromHostBytes(settings->sourceQueue)
                                                  : defaultText(Field::SourceQueue));
    m_panel.setField(Field::Target1Queue, settings ? fromHostBytes(settings->targetQueue1)
                                                   : defaultText(Field::Target1Queue));
    m_panel.setField(Field::Target2Queue, settings ? fromHostBytes(settings->targetQueue2)
                                                   : defaultText(Field::Target2Queue));
    m_state.GetMode = RelayState::kRemove;
    m_panel.setInterval(Timer::Clear, 0);
    if (!file.problem.isEmpty()) {
        StampedNotice notUsed = stamped(Notice::SettingsBad);
        notUsed.note = "the settings file " + file.path + " is not used: " + file.problem;
        m_panel.showState(notUsed);
    }
    if (settings && settings->autoStart())
        start();
}

void Relay::start()
{
    const Busy busy(m_busy);
    m_panel.setEnabled(Command::AuxiliaryDisconnect, false);
    m_panel.setEnabled(Command::Start, false);
    m_panel.setEnabled(Command::Stop, true);
    m_state.BasicPutFailed = false;
    showAlert(std::nullopt);
    m_panel.showState(std::nullopt);
    m_state.runState = RunState::Empty;
    m_state.DataLength = 0;
    m_state.MessageCount = 0;
    m_panel.clearHeader();
    m_state.GetMode = RelayState::kBrowse;
    OpenSourceQueue();
    if (m_state.runState == RunState::NO) {
        disarmTimers();
        return;
    }
    // Checked before anything is logged, so that a run that cannot be timed leaves no START line
    // and no STOP line either.
    const QString intervalText = m_panel.field(Field::MonitoringInterval);
    const std::optional<int> interval = monitoringInterval(toHostBytes(intervalText));
    if (!interval)
        return startFailed(Notice::MonitoringIntervalBad,
                           "the monitoring interval \"" + intervalText +
                               "\" is not a whole number of milliseconds from 0 to 2147483647",
                           StopLine::Skip);
    alertEnded(AlertSubject::Start);

    const bool logging = !m_panel.auxiliaryDisconnect();
    const QByteArray startLine =
        (logging ? "START EXECUTION with logging " : "START EXECUTION without logging ") +
        dateTime();
    if (const auto appended = files::ActivityLog::appendLine(m_state.LogPath, startLine); !appended)
        return startFailed(Notice::LogFileBad, logProblem(appended.openProblem), StopLine::Skip);
    alertEnded(AlertSubject::Log);
    if (logging) {
        if (const auto opened = m_log.open(m_state.LogPath); !opened)
            return startFailed(Notice::LogFileBad, logProblem(opened.openProblem), StopLine::Write);
    }

    m_panel.setInterval(Timer::Monitoring, *interval);
    m_panel.setInterval(Timer::Clear, kClearInterval);
    m_panel.relayStarted();
    monitoringTick();
    clearTick();
}

// Stop first, then the alert, so that it is the alert that stays on show.
void Relay::startFailed(Notice alert, const QString& problem, StopLine stopLine)
{
    stop(stopLine);
    StampedNotice failed = stamped(alert);
    failed.problem = problem;
    showAlert(failed);
}

QString Relay::logProblem(const QString& openProblem) const
{
    return "the log " + QDir::toNativeSeparators(QFileInfo(m_state.LogPath).absoluteFilePath()) +
           " cannot be opened for appending" +
           (openProblem.isEmpty() ? QString() : ": " + openProblem);
}

void Relay::stop()
{
    stop(StopLine::Write);
}

void Relay::stop(StopLine stopLine)
{
    const Busy busy(m_busy);
    disarmTimers();
    m_dailyClear->relayStopped();
    m_state.runState = RunState::NO;
    CloseSourceAndDisconnect();
    m_panel.setEnabled(Command::AuxiliaryDisconnect, true);
    m_panel.setEnabled(Command::Stop, false);
    m_panel.setEnabled(Command::Start, true);
    if (stopLine == StopLine::Write)
        appendStopLine();
    m_log.close();
}

// With logging on, the STOP line goes to the log that the run keeps open; when an earlier Stop
// has closed it, there is no run left to record. A line that no file takes goes to standard error,
// so that it is kept there.
void Relay::appendStopLine()
{
    const bool logging = !m_panel.auxiliaryDisconnect();
    const QByteArray line =
        (logging ? "STOP EXECUTION with logging " : "STOP EXECUTION without logging ") + dateTime();
    const bool kept = logging ? !m_log.isOpen() || m_log.write(line)
                              : bool(files::ActivityLog::appendLine(m_state.LogPath, line));
    if (!kept)
        files::ActivityLog::writeToStandardError(line);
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

    if (m_modes.delivery == RelayModes::Delivery::ExactlyOnce)
        return relayInUnitOfWork();
    for (int relayed = 0; relayed < m_modes.batch; ++relayed) {
        if (!relayMessage())
            return;
    }
}

bool Relay::relayMessage()
{
    m_state.GetMode = RelayState::kBrowse;
    OpenSourceQueue();
    // A message of 0 bytes is a message too: what counts is that the browse found one.
    if (GetSourceMessage().compCode == MQCC_FAILED)
        return false;

    showAlert(std::nullopt);
    const bool basicPutMade = PutToTarget(kTarget1);
    const bool logging = !m_panel.auxiliaryDisconnect();
    // The record goes in once target 1 holds the copy: before the removing get, so that every
    // message removed from the source has one, even when the program is killed between the two
    // (a kill there leaves the message on the source, relayed and recorded once more later: at
    // least once); and before the put to target 2, whose failure to open stops the relay, so that
    // it stands before the STOP line.
    if (basicPutMade && logging)
        logMessage();
    if (logging)
        PutToTarget(kTarget2, basicPutMade ? AtTarget1::Yes : AtTarget1::No);
    if (m_state.BasicPutFailed) {
        m_panel.showState(stamped(Notice::BasicPutBad, m_state.basicPutResult));
        stop();
        // The reason that stopped the relay (2030: longer than target 1 takes) stays on show.
        m_panel.showResult(m_state.basicPutResult);
        return false;
    }
    if (!basicPutMade) {
        CloseSourceAndDisconnect();
        return false;
    }

    m_state.GetMode = RelayState::kRemove;
    if (const CallResult got = GetSourceMessage(); got.compCode == MQCC_FAILED) {
        // Nothing was removed: the message, if it is still there, is relayed again later.
        m_panel.showState(std::nullopt);
        showAlert(stamped(Notice::SourceGetBad, got));
        return false;
    }
    alertEnded(AlertSubject::SourceGet);
    m_panel.showState(stamped(Notice::AllGood));
    if (m_state.MessageCount < std::numeric_limits<MQLONG>::max())
        ++m_state.MessageCount;
    // The count, unless a step since the browse put up an alert.
    if (m_state.alert)
        return false;
    m_panel.showCount(m_state.MessageCount);
    return m_state.runState != RunState::NO;
}

// The gets come first, under syncpoint, so that each message is on the source or, committed,
// on both targets: never on one of them alone, and never twice. The records go in before
// MQCMIT (a kill between the two leaves a record of a message that is relayed again).
void Relay::relayInUnitOfWork()
{
    m_state.GetMode = RelayState::kTake;
    OpenSourceQueue();
    if (m_state.Hconn == 0 || m_state.runState != RunState::OK)
        return;
    m_unit = UnitOfWork::Open;
    const bool logging = !m_panel.auxiliaryDisconnect();
    int relayed = 0;
    bool held = false;
    std::optional<StampedNotice> moved;
    while (relayed < m_modes.batch) {
        const CallResult got = GetSourceMessage();
        if (got.compCode == MQCC_FAILED && got.reason == MQRC_NO_MSG_AVAILABLE)
            break;
        // A warning too: a message still too long for the buffer stays where it is.
        if (got.compCode != MQCC_OK) {
            CloseSourceAndDisconnect();
            return;
        }
        held = true;
        if (m_modes.backoutThreshold > 0 && m_browsed.BackoutCount >= m_modes.backoutThreshold) {
            moved = moveToBackoutQueue();
            if (!moved)
                return;
            break;
        }
        showAlert(std::nullopt);
        // After a failed basic put nothing more is put: the unit is backed out.
        if (PutToTarget(kTarget1) && logging) {
            logMessage();
            PutToTarget(kTarget2);
        }
        if (m_state.BasicPutFailed) {
            m_panel.showState(stamped(Notice::BasicPutBad, m_state.basicPutResult));
            stop();
            m_panel.showResult(m_state.basicPutResult);
            return;
        }
        // A failed step has backed the unit out and said why; one that stopped the relay has
        // disconnected too, and its result stays on show.
        if (m_state.runState == RunState::NO)
            return;
        if (m_unit == UnitOfWork::None) {
            CloseSourceAndDisconnect();
            return;
        }
        ++relayed;
    }
    if (!held) {
        m_unit = UnitOfWork::None;
        CloseSourceAndDisconnect();
        return;
    }

    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQCMIT(m_state.Hconn, &compCode, &reason);
    showResult(MqiCall::MQCMIT, compCode, reason);
    if (compCode != MQCC_OK) {
        // Backed out, and backed out once more (by MQBACK before the disconnect) should a part of
        // it be left: every message of the unit is on the source again, relayed later.
        CloseSourceAndDisconnect();
        m_panel.showState(std::nullopt);
        showAlert(stamped(Notice::CommitBad, CallResult{MqiCall::MQCMIT, compCode, reason}));
        return;
    }
    m_unit = UnitOfWork::None;
    CloseSourceAndDisconnect();
    alertEnded(AlertSubject::SourceGet);
    // An "All good " per message relayed, as a tick of one message shows it: the panels that
    // count the messages relayed (headless, the status file) count these.
    for (int shown = 0; shown < relayed; ++shown)
        m_panel.showState(stamped(Notice::AllGood));
    m_state.MessageCount = static_cast<MQLONG>(std::min<qint64>(
        qint64(m_state.MessageCount) + relayed, std::numeric_limits<MQLONG>::max()));
    if (moved)
        showAlert(moved);
    else if (!m_state.alert)
        m_panel.showCount(m_state.MessageCount);
}

std::optional<StampedNotice> Relay::moveToBackoutQueue()
{
    MQOD od = MQOD_DEFAULT;
    MQHOBJ hobj = 0;
    MQLONG compCode = MQCC_FAILED;
    MQLONG reason = MQRC_UNKNOWN_OBJECT_NAME;
    const QByteArray name = backoutQueueName();
    if (!name.isEmpty() && setObjectName(od, name)) {
        m_mqi.MQOPEN(m_state.Hconn, &od, putOpenOptions(), &hobj, &compCode, &reason);
        showResult(MqiCall::MQOPEN, compCode, reason);
    }
    MqiCall call = MqiCall::MQOPEN;
    if (compCode == MQCC_OK) {
        // Its own descriptor, MsgId and all, so that it can be told by the alert's words.
        MQMD md = m_browsed;
        MQPMO pmo = putMessageOptions();
        m_mqi.MQPUT(m_state.Hconn, hobj, &md, &pmo, m_state.DataLength, m_state.wholeBuffer(),
                    &compCode, &reason);
        showResult(call = MqiCall::MQPUT, compCode, reason);
    }
    if (compCode == MQCC_OK) {
        StampedNotice moved = stamped(Notice::PoisonMoved);
        moved.note = "to " + fromHostBytes(name) + ": " + messageNamed();
        return moved;
    }

    backOut();
    StampedNotice poisoned = stamped(Notice::PoisonStopped);
    if (!name.isEmpty())
        poisoned.cause = CallResult{call, compCode, reason};
    poisoned.note = messageNamed();
    poisoned.problem = name.isEmpty()
                           ? QStringLiteral("there is no backout queue to move it to")
                           : "the backout queue " + fromHostBytes(name) + " does not take it";
    stop();
    m_panel.showState(poisoned);
    showAlert(poisoned);
    return std::nullopt;
}

QByteArray Relay::backoutQueueName()
{
    const QByteArray named = files::withoutBlanksAround(toHostBytes(m_modes.backoutQueue));
    MQOD od = MQOD_DEFAULT;
    if (!named.isEmpty() || !setObjectName(od, toHostBytes(m_panel.field(Field::SourceQueue))))
        return named;
    // A lookup, not a step: its calls do not go to the result line, and any failure means none.
    MQHOBJ hobj = 0;
    MQLONG compCode = MQCC_FAILED;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQOPEN(m_state.Hconn, &od, MQOO_INQUIRE, &hobj, &compCode, &reason);
    if (compCode != MQCC_OK)
        return {};
    MQLONG selector = MQCA_BACKOUT_REQ_Q_NAME;
    MQCHAR name[MQ_Q_NAME_LENGTH] = {};
    m_mqi.MQINQ(m_state.Hconn, hobj, 1, &selector, 0, nullptr, MQ_Q_NAME_LENGTH, name, &compCode,
                &reason);
    const bool answered = compCode == MQCC_OK;
    m_mqi.MQCLOSE(m_state.Hconn, &hobj, MQCO_NONE, &compCode, &reason);
    return answered ? files::withoutBlanksAround(fieldBytes(name).replace('\0', ' '))
                    : QByteArray();
}

void Relay::backOut()
{
    if (m_unit == UnitOfWork::None)
        return;
    m_unit = UnitOfWork::None;
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQBACK(m_state.Hconn, &compCode, &reason);
    // MQBACK fails on a connection that is broken or going (2009, a queue manager that stops),
    // whose unit of work the queue manager backs out itself.
    showResult(MqiCall::MQBACK, compCode, reason);
}

QString Relay::messageNamed() const
{
    return "MsgId " + QString::fromLatin1(fieldBytes(m_browsed.MsgId).toHex()) + ", " +
           fromHostBytes(fieldBytes(m_browsed.PutDate)) + ' ' +
           fromHostBytes(fieldBytes(m_browsed.PutTime)) + ", " +
           QString::number(m_state.DataLength) + (m_state.DataLength == 1 ? " byte" : " bytes") +
           ", backed out " + QString::number(m_browsed.BackoutCount) +
           (m_browsed.BackoutCount == 1 ? " time" : " times");
}

void Relay::clearTick()
{
    const Busy busy(m_busy);
    m_dailyClear->tick();
}

void Relay::monitoringTimerExpired()
{
    if (m_busy == 0)
        monitoringTick();
}

void Relay::clearTimerExpired()
{
    if (m_busy == 0)
        clearTick();
}

void Relay::OpenSourceQueue()
{
    m_state.LogPath = m_panel.field(Field::LogPath);
    connectIfNeeded(Notice::QmConnectBad);
    if (m_state.Hconn == 0)
        return;

    MQOD od = MQOD_DEFAULT;
    m_state.runState = RunState::OK;
    // A unit of work gets and passes context through the one handle that its tick opened.
    if (m_unit == UnitOfWork::Open && m_state.Hobj > 0)
        return;
    MQLONG options = m_state.GetMode == RelayState::kBrowse ? MQOO_BROWSE : MQOO_INPUT_AS_Q_DEF;
    if (m_modes.descriptor == RelayModes::Descriptor::Kept && m_state.GetMode == RelayState::kTake)
        options |= MQOO_SAVE_ALL_CONTEXT;
    // A name that cannot be a queue's is handled as a queue that does not exist, without a call.
    MQLONG compCode = MQCC_FAILED;
    MQLONG reason = MQRC_UNKNOWN_OBJECT_NAME;
    if (setObjectName(od, toHostBytes(m_panel.field(Field::SourceQueue)))) {
        m_mqi.MQOPEN(m_state.Hconn, &od, options, &m_state.Hobj, &compCode, &reason);
        showResult(MqiCall::MQOPEN, compCode, reason);
    }
    if (compCode == MQCC_OK)
        return;
    if (reason == MQRC_UNKNOWN_OBJECT_NAME) {
        m_panel.showHint(
            QStringLiteral(
                "HINT: Check the spelling of the SOURCE Queue name, which is Case-Sensitive."),
            QLatin1String(kHintTitle));
        m_panel.setFocus(Field::SourceQueue);
    }
    stop();
    m_state.runState = RunState::NO;
}

CallResult Relay::GetSourceMessage()
{
    OpenSourceQueue();
    // The removing get takes the message that was browsed; the browse and a unit of work's get take
    // the first one.
    const bool removing = m_state.GetMode == RelayState::kRemove;
    MQLONG bufferLength = RelayState::kBufferSize;
    MQMD md = MQMD_DEFAULT;
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    // A browse of a message longer than the buffer ends with 2080 and the message's length: the
    // buffer then grows to that length and the browse is made again, so that the puts send the
    // whole message; a unit of work's get, which leaves a message too long for the buffer where
    // it is, does the same. The removing get accepts the truncation: it only has to remove the
    // message.
    for (int growths = 0;; ++growths) {
        md = MQMD_DEFAULT;
        // The removing get takes the message that was browsed and put, or none: never another.
        if (removing)
            std::memcpy(md.MsgId, m_browsed.MsgId, sizeof md.MsgId);
        getIntoBuffer(m_state.GetMode, bufferLength, md, compCode, reason);
        showResult(MqiCall::MQGET, compCode, reason);
        if (removing || reason != MQRC_TRUNCATED_MSG_FAILED || growths == kBrowseGrowths)
            break;
        bufferLength = std::max(bufferLength, m_state.DataLength);
    }

    if (compCode != MQCC_FAILED) {
        if (!removing)
            m_browsed = md;
        // At most the first kBufferSize bytes of a longer message.
        const MQLONG shown = std::min(m_state.DataLength, RelayState::kBufferSize);
        m_panel.showMessage(md, QByteArrayView(m_state.Buffer).first(shown), m_state.DataLength);
    }
    if (m_unit == UnitOfWork::None)
        CloseSourceAndDisconnect();
    return {MqiCall::MQGET, compCode, reason};
}

void Relay::CloseSourceAndDisconnect()
{
    // MQDISC commits: what a unit of work holds is backed out before.
    backOut();
    m_panel.showResult(std::nullopt);
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    MqiCall last = MqiCall::MQDISC;
    if (m_state.Hobj > 0) {
        m_mqi.MQCLOSE(m_state.Hconn, &m_state.Hobj, MQCO_NONE, &compCode, &reason);
        showResult(last = MqiCall::MQCLOSE, compCode, reason);
    }
    if (m_state.Hconn > 0) {
        m_mqi.MQDISC(&m_state.Hconn, &compCode, &reason);
        showResult(last = MqiCall::MQDISC, compCode, reason);
        // Whatever the disconnect answered (a broken connection gives 2009), the connection and
        // its handles are done with: left above 0, they would keep the next step from connecting.
        if (m_state.Hconn > 0)
            m_state.Hconn = MQHC_UNUSABLE_HCONN;
        if (m_state.Hobj > 0)
            m_state.Hobj = MQHO_UNUSABLE_HOBJ;
        std::fill(std::begin(m_targetHobj), std::end(m_targetHobj), 0);
    }
    if (compCode != MQCC_OK)
        showAlert(stamped(Notice::QmConnectBad, CallResult{last, compCode, reason}));
}

bool Relay::PutToTarget(const Target& target, AtTarget1 atTarget1)
{
    connectIfNeeded(target.connectAlert);
    if (m_state.Hconn == 0)
        return false;

    MQOD od = MQOD_DEFAULT;
    // The step never closes this handle: the disconnect that ends the tick releases it, and a
    // unit of work's later puts use it again.
    MQHOBJ& hobj = m_targetHobj[target.slot];
    MQLONG compCode = hobj > 0 ? MQCC_OK : MQCC_FAILED;
    MQLONG reason = MQRC_UNKNOWN_OBJECT_NAME;
    // Unlike the source queue and the purge, the targets' names are trimmed of blanks.
    if (hobj <= 0 &&
        setObjectName(od, files::withoutBlanksAround(toHostBytes(m_panel.field(target.queue))))) {
        m_mqi.MQOPEN(m_state.Hconn, &od, putOpenOptions(), &hobj, &compCode, &reason);
        showResult(MqiCall::MQOPEN, compCode, reason);
    }
    if (compCode != MQCC_OK) {
        hobj = 0;
        backOut();
        if (reason == MQRC_UNKNOWN_OBJECT_NAME) {
            m_panel.showHint(QLatin1String(target.hint), QLatin1String(kHintTitle));
            m_panel.setFocus(target.queue);
        }
        stop();
        m_state.runState = RunState::NO;
    }
    if (m_state.runState != RunState::OK) {
        StampedNotice line = stamped(target.notOk);
        if (compCode != MQCC_OK)
            line.cause = CallResult{MqiCall::MQOPEN, compCode, reason};
        else
            line.problem = QStringLiteral("the relay was stopped in this tick");
        line.note = missedByTarget2(atTarget1);
        m_panel.showState(line);
        showAlert(line);
        return false;
    }

    MQMD md = MQMD_DEFAULT;
    if (m_modes.descriptor == RelayModes::Descriptor::Kept) {
        md = m_browsed;
    } else {
        std::memcpy(md.Format, MQFMT_STRING, MQ_FORMAT_LENGTH);
    }
    MQPMO pmo = putMessageOptions();
    m_mqi.MQPUT(m_state.Hconn, hobj, &md, &pmo, m_state.DataLength, m_state.wholeBuffer(),
                &compCode, &reason);
    showResult(MqiCall::MQPUT, compCode, reason);
    const AlertSubject subject =
        target.kind == Target::Kind::Basic ? AlertSubject::Target1 : AlertSubject::Target2;
    if (compCode == MQCC_OK) {
        alertEnded(subject);
        return true;
    }

    backOut();
    StampedNotice line = stamped(target.putFailed, CallResult{MqiCall::MQPUT, compCode, reason});
    line.note = missedByTarget2(atTarget1);
    if (target.kind == Target::Kind::Basic) {
        m_state.basicPutResult = line.cause;
        m_state.BasicPutFailed = true;
        m_panel.showState(line);
    }
    showAlert(line);
    return false;
}

MQLONG Relay::putOpenOptions() const
{
    return m_modes.descriptor == RelayModes::Descriptor::Kept ? MQOO_OUTPUT | MQOO_PASS_ALL_CONTEXT
                                                              : MQOO_OUTPUT;
}

// A message handle for properties would join here (MQPMO version 3) and in getIntoBuffer (MQGMO
// version 4): the relay's one get and one put.
MQPMO Relay::putMessageOptions() const
{
    MQPMO pmo = MQPMO_DEFAULT;
    if (m_unit == UnitOfWork::Open)
        pmo.Options |= MQPMO_SYNCPOINT;
    if (m_modes.descriptor == RelayModes::Descriptor::Kept) {
        pmo.Options |= MQPMO_PASS_ALL_CONTEXT;
        pmo.Context = m_state.Hobj;
    }
    return pmo;
}

void Relay::PurgeTarget2()
{
    connectIfNeeded(Notice::OpenTarget2Bad);
    if (m_state.Hconn == 0)
        return;

    // Untrimmed, unlike the puts: a name with a leading blank names no queue here.
    MQOD od = MQOD_DEFAULT;
    MQLONG compCode = MQCC_FAILED;
    MQLONG reason = MQRC_UNKNOWN_OBJECT_NAME;
    if (setObjectName(od, toHostBytes(m_panel.field(Field::Target2Queue))))
        m_mqi.MQOPEN(m_state.Hconn, &od, MQOO_INPUT_AS_Q_DEF, &m_state.Hobj, &compCode, &reason);

    if (compCode == MQCC_OK) {
        // A message longer than Buffer ends its get with a warning and stays on the queue; the
        // next get accepts the truncation and so removes it.
        MQLONG options = MQGMO_NO_WAIT;
        do {
            MQMD md = MQMD_DEFAULT;
            getIntoBuffer(options, RelayState::kBufferSize, md, compCode, reason);
            options = compCode == MQCC_WARNING ? MQGMO_ACCEPT_TRUNCATED_MSG : MQGMO_NO_WAIT;
        } while (compCode != MQCC_FAILED);
    }

    if (m_state.Hobj != 0)
        m_mqi.MQCLOSE(m_state.Hconn, &m_state.Hobj, MQCO_NONE, &compCode, &reason);
}

// Start empties the alert line, so the clear's alert goes up after it. A Start that failed keeps
// its own alert there, and the clear's goes to the state line, which that Start left empty.
void Relay::clearEnded(const std::optional<StampedNotice>& fault)
{
    if (!fault) {
        alertEnded(AlertSubject::Clear);
        return;
    }
    if (m_state.runState == RunState::NO && m_state.alert) {
        m_panel.showState(fault);
        alertRaised(*fault, AlertSubject::Clear);
    } else {
        showAlert(fault, AlertSubject::Clear);
    }
}

void Relay::disarmTimers()
{
    m_panel.setInterval(Timer::Monitoring, 0);
    m_panel.setInterval(Timer::Clear, 0);
}

// Connects when there is no connection; the alert goes up when MQCONN fails.
void Relay::connectIfNeeded(Notice alert)
{
    if (m_state.Hconn > 0)
        return;
    MQCHAR defaultQueueManager[MQ_Q_MGR_NAME_LENGTH] = {};
    MQLONG compCode = MQCC_OK;
    MQLONG reason = MQRC_NONE;
    m_mqi.MQCONN(defaultQueueManager, &m_state.Hconn, &compCode, &reason);
    std::fill(std::begin(m_targetHobj), std::end(m_targetHobj), 0);
    showResult(MqiCall::MQCONN, compCode, reason);
    // A real MQI library leaves -1 after a failed connect: only a handle of a successful MQCONN
    // is a connection, anything else is none, so that the next step connects again.
    if (compCode == MQCC_FAILED || m_state.Hconn <= 0)
        m_state.Hconn = 0;
    if (compCode == MQCC_FAILED)
        showAlert(stamped(alert, CallResult{MqiCall::MQCONN, compCode, reason}));
    else if (m_state.Hconn > 0)
        alertEnded(AlertSubject::QueueManager);
}

void Relay::getIntoBuffer(MQLONG options, MQLONG bufferLength, MQMD& md, MQLONG& compCode,
                          MQLONG& reason)
{
    // No fill: the get writes the bytes it reports, and nothing reads beyond DataLength.
    if (m_state.Buffer.size() != bufferLength)
        m_state.Buffer.resize(bufferLength);
    m_state.DataLength = 0;
    MQGMO gmo = MQGMO_DEFAULT;
    gmo.Options = options;
    gmo.WaitInterval = kGetWaitInterval;
    compCode = MQCC_OK;
    reason = MQRC_NONE;
    m_mqi.MQGET(m_state.Hconn, m_state.Hobj, &md, &gmo, bufferLength, m_state.wholeBuffer(),
                &m_state.DataLength, &compCode, &reason);
}

void Relay::showAlert(const std::optional<StampedNotice>& alert)
{
    showAlert(alert, alert ? subjectOf(alert->notice) : AlertSubject::Start);
}

void Relay::showAlert(const std::optional<StampedNotice>& alert, AlertSubject subject)
{
    m_state.alert = alert;
    m_panel.showAlert(alert);
    if (alert)
        alertRaised(*alert, subject);
}

// A panel that writes the run out hears of an alert once while it stands (the engine raises some
// tick after tick), again when its text or cause changes, and of each message that target 2
// missed.
void Relay::alertRaised(const StampedNotice& alert, AlertSubject subject)
{
    const auto standing = m_state.standing.find(subject);
    const bool stands = standing != m_state.standing.end() &&
                        standing->second.notice == alert.notice &&
                        sameCause(standing->second, alert);
    if (!stands) {
        m_state.standing.insert_or_assign(subject, alert);
        m_panel.alertStands(subject, alert, AlertNews::Begins);
    } else if (!alert.note.isEmpty()) {
        m_panel.alertStands(subject, alert, AlertNews::Missed);
    }
}

void Relay::alertEnded(AlertSubject subject)
{
    const auto standing = m_state.standing.find(subject);
    if (standing == m_state.standing.end())
        return;
    const StampedNotice ended = standing->second;
    m_state.standing.erase(standing);
    m_panel.alertEnds(subject, ended);
}

bool Relay::sameCause(const StampedNotice& one, const StampedNotice& other)
{
    const auto reason = [](const StampedNotice& notice) {
        return notice.cause ? std::optional(notice.cause->reason) : std::nullopt;
    };
    return reason(one) == reason(other) && one.problem == other.problem;
}

QString Relay::missedByTarget2(AtTarget1 atTarget1) const
{
    if (atTarget1 == AtTarget1::No)
        return {};
    return "target 2 missed: " + fromHostBytes(fieldBytes(m_browsed.PutDate)) + ' ' +
           fromHostBytes(fieldBytes(m_browsed.PutTime)) + ", " +
           QString::number(m_state.DataLength) + (m_state.DataLength == 1 ? " byte" : " bytes");
}

void Relay::showResult(MqiCall call, MQLONG compCode, MQLONG reason)
{
    m_panel.showResult(CallResult{call, compCode, reason});
}

void Relay::logMessage()
{
    const QByteArray line = files::LogFormat::messageLine(dateTime(), fieldBytes(m_browsed.PutDate),
                                                          fieldBytes(m_browsed.PutTime),
                                                          m_state.Buffer.left(m_state.DataLength));
    // When the open log takes no line (it was moved away and cannot be made again at its path),
    // the line goes in on its own at the path that the field names now.
    files::ActivityLog::Result kept;
    if (!m_log.write(line))
        kept = files::ActivityLog::appendLine(m_state.LogPath, line);
    if (kept) {
        alertEnded(AlertSubject::Log);
        return;
    }
    // Kept where standard error is kept, so that the record of the message is not lost.
    files::ActivityLog::writeToStandardError(line);
    StampedNotice unwritten = stamped(Notice::LogWriteBad);
    unwritten.problem = "the log " + QFileInfo(m_state.LogPath).absoluteFilePath() +
                        " takes no line" +
                        (kept.openProblem.isEmpty() ? QString() : ": " + kept.openProblem) +
                        "; the record went to standard error";
    showAlert(unwritten);
}

StampedNotice Relay::stamped(Notice notice, std::optional<CallResult> cause) const
{
    return {notice, m_clock.now(), cause, {}, {}};
}

QByteArray Relay::dateTime() const
{
    return dateTimeText(m_clock.now());
}

} // namespace engine
