// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/ClearSteps.h"
#include "engine/RelayModes.h"
#include "engine/RelayState.h"
#include "files/ActivityLog.h"

#include <memory>
#include <optional>

namespace mq {
class Mqi;
}
namespace files {
struct SettingsFile;
}

namespace engine {

class ClearSchedule;
class Clock;
class DailyClear;
class RelayPanel;

// The relay engine: its state, the Start and Stop commands, the monitoring tick and its steps on
// the source and target queues; the clear tick goes to the DailyClear, which reaches the relay
// through ClearSteps alone. It reads and writes the window only through the RelayPanel and reaches
// the queue manager only through the Mqi, so every relay behaviour runs headless.
class Relay final : private ClearSteps {
public:
    Relay(RelayPanel& panel, const mq::Mqi& mqi, const Clock& clock);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // The window's load handler: the queue names from the settings (or the defaults when there
    // are none, or the file found cannot be used, which the state line then says), the clear
    // timer disarmed, and Start when the settings ask for the auto start.
    void load(const files::SettingsFile& settings);

    void start() override; // the Start command; also the auto start and the daily clear
    void stop() override;  // the Stop command; also the steps that give up

    // How the ticks move messages; set before Start.
    void setModes(const RelayModes& modes) { m_modes = modes; }
    const RelayModes& modes() const { return m_modes; }

    void monitoringTick();
    void clearTick();

    // Timer expiries, forwarded by the window. An expiry that falls due while Start, Stop, a tick
    // or a hint box is running starts nothing.
    void monitoringTimerExpired();
    void clearTimerExpired();

    const RelayState& state() const { return m_state; }
    const ClearSchedule& clearSchedule() const;

private:
    class Busy;
    struct Target;
    // Whether a Stop appends its STOP line: not after a Start that failed before its START line.
    enum class StopLine { Write, Skip };

    static const Target kTarget1;
    static const Target kTarget2;

    void stop(StopLine stopLine);
    void appendStopLine();
    void startFailed(Notice alert, const QString& problem, StopLine stopLine);
    // Why the log at LogPath cannot be opened, with the system's words for it.
    QString logProblem(const QString& openProblem) const;

    // The tick at least once: browse, puts, removing get, for one message. Whether the tick may
    // relay another: the message was removed and no alert went up.
    bool relayMessage();
    // The tick as one unit of work: up to a batch of messages got under syncpoint and put, the
    // record of each written, then MQCMIT.
    void relayInUnitOfWork();
    // The got message's BackoutCount has reached the threshold. It goes to the backout queue
    // within the unit of work (the alert that says so, to go up once committed), or the unit is
    // backed out and the relay stops (nothing).
    std::optional<StampedNotice> moveToBackoutQueue();
    // --backout-queue, else the source queue's BackoutRequeueQName where the queue manager
    // answers MQINQ for it; empty for none.
    QByteArray backoutQueueName();
    // MQBACK of the unit of work that the tick holds open, if any.
    void backOut();
    // MsgId, PutDate, PutTime, length and BackoutCount of the got message: which one it is.
    QString messageNamed() const;

    void OpenSourceQueue();
    // Returns the MQGET's result: a message was browsed or got unless it is MQCC_FAILED.
    CallResult GetSourceMessage();
    void CloseSourceAndDisconnect();
    // Whether target 1 holds the message that a put to target 2 carries: then a failure of that
    // put leaves target 2 without it, and its alert says so.
    enum class AtTarget1 { No, Yes };
    // Whether the put was made, with MQCC_OK.
    bool PutToTarget(const Target& target, AtTarget1 atTarget1 = AtTarget1::No);
    // How the targets are opened and put to: with the source's context passed when the descriptor
    // is kept, and under syncpoint within a unit of work.
    mq::MQLONG putOpenOptions() const;
    mq::MQPMO putMessageOptions() const;
    void PurgeTarget2() override;
    void clearEnded(const std::optional<StampedNotice>& fault) override;

    void connectIfNeeded(Notice alert);
    // One MQGET on Hobj into Buffer, which is first made bufferLength bytes long: the get fills
    // what it reports, and nothing reads beyond that.
    void getIntoBuffer(mq::MQLONG options, mq::MQLONG bufferLength, mq::MQMD& md,
                       mq::MQLONG& compCode, mq::MQLONG& reason);
    void disarmTimers();
    // The alert line; an alert also goes to the panel's account of the alerts that stand.
    void showAlert(const std::optional<StampedNotice>& alert);
    void showAlert(const std::optional<StampedNotice>& alert, AlertSubject subject);
    void alertRaised(const StampedNotice& alert, AlertSubject subject);
    // What the subject's alert was about works again.
    void alertEnded(AlertSubject subject);
    static bool sameCause(const StampedNotice& one, const StampedNotice& other);
    // "target 2 missed: PutDate PutTime, N bytes" of the message relayed, when target 1 holds it.
    QString missedByTarget2(AtTarget1 atTarget1) const;
    void showResult(MqiCall call, mq::MQLONG compCode, mq::MQLONG reason);
    // The record of the browsed message, written once target 1 holds its copy.
    void logMessage();
    // The notice at the clock's time; an alert with the failed call that raised it.
    StampedNotice stamped(Notice notice, std::optional<CallResult> cause = {}) const;
    QByteArray dateTime() const;

    RelayPanel& m_panel;
    const mq::Mqi& m_mqi;
    const Clock& m_clock;
    RelayState m_state;
    // Looks at its path once a second of the relay's clock.
    files::ActivityLog m_log;
    std::unique_ptr<DailyClear> m_dailyClear;
    // The descriptor of the message that the tick's browse found: its get removes that one only
    // (by its MsgId), and its record is made from it.
    mq::MQMD m_browsed = mq::MQMD_DEFAULT;
    // How many of Start, Stop and the ticks are running: timer expiries start nothing meanwhile.
    int m_busy = 0;
    RelayModes m_modes;
    // Open while a tick's unit of work holds gets or puts not yet committed or backed out: the
    // source stays open and connected, and a disconnect (which would commit) backs it out first.
    enum class UnitOfWork { None, Open };
    UnitOfWork m_unit = UnitOfWork::None;
    // The targets' handles, opened once a connection; the disconnect releases them.
    mq::MQHOBJ m_targetHobj[2] = {};
};

} // namespace engine
