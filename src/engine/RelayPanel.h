// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/CallResult.h"
#include "engine/StampedNotice.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

namespace engine {

// What the operator types, and the engine reads when a step needs it.
enum class Field {
    SourceQueue,
    Target1Queue,
    Target2Queue,
    MonitoringInterval,
    ClearTime,
    LogPath,
    LogCopyPath,
};

inline constexpr std::array kFields = {
    Field::SourceQueue, Field::Target1Queue, Field::Target2Queue, Field::MonitoringInterval,
    Field::ClearTime,   Field::LogPath,      Field::LogCopyPath};

// What the engine shows of its own work.
enum class Display {
    AlertLine,      // an alert and its time, or the message count
    StateLine,      // the state of the last tick and its time
    LastCallResult, // the result line of the last MQI call
    MessageData,    // the data of the last message got
    MessageLength,  // its length
};

inline constexpr std::array kDisplays = {Display::AlertLine, Display::StateLine,
                                         Display::LastCallResult, Display::MessageData,
                                         Display::MessageLength};

// The header fields of the last message got, as the MQMD names them.
enum class HeaderField {
    CodedCharSetId,
    Format,
    Priority,
    Persistence,
    ReplyToQMgr,
    UserIdentifier,
    PutApplName,
    PutDate,
    PutTime,
};

inline constexpr std::array kHeaderFields = {
    HeaderField::CodedCharSetId, HeaderField::Format,      HeaderField::Priority,
    HeaderField::Persistence,    HeaderField::ReplyToQMgr, HeaderField::UserIdentifier,
    HeaderField::PutApplName,    HeaderField::PutDate,     HeaderField::PutTime};

// What the engine enables while the relay is idle and disables while it runs, or the reverse:
// the two commands, and the auxiliary disconnect switch (no puts to target 2, no message lines).
enum class Command { Start, Stop, AuxiliaryDisconnect };

// The monitoring timer, whose expiries run the ticks, and the clear timer.
enum class Timer { Monitoring, Clear };

enum class AlertNews { Begins, Missed };

// The main window as the engine sees it: the engine reads what the operator typed and hands over
// its results as values, each by its role; the window maps the roles to its controls and formats
// what it shows when it shows it (PanelText), so that a panel that shows little does little.
// Engine tests implement it with a plain map. The engine keeps what it decided itself: it never
// reads back what it showed. Field texts are display texts; the engine converts them to and from
// the host's single-byte code page (HostText).
class RelayPanel {
public:
    virtual ~RelayPanel() = default;

    virtual QString field(Field field) const = 0;
    // The window's load and the start-up fill the fields as the operator would.
    virtual void setField(Field field, const QString& text) = 0;
    // Whether the auxiliary disconnect switch is ticked: any state but unticked counts.
    virtual bool auxiliaryDisconnect() const = 0;

    // The last MQI call's result (Display::LastCallResult); nothing empties it.
    virtual void showResult(const std::optional<CallResult>& result) = 0;
    // The alert line: an alert, or nothing; or the message count.
    virtual void showAlert(const std::optional<StampedNotice>& alert) = 0;
    virtual void showCount(mq::MQLONG count) = 0;
    // The state line: the state of the last tick, or nothing.
    virtual void showState(const std::optional<StampedNotice>& state) = 0;
    // The message browsed or got: its header fields from the descriptor, its data (at most what
    // the window shows) and its whole length.
    virtual void showMessage(const mq::MQMD& md, QByteArrayView data, mq::MQLONG length) = 0;
    // Start empties the header fields; the data and the length stay.
    virtual void clearHeader() = 0;

    virtual void setEnabled(Command command, bool enabled) = 0;

    // An interval above 0 arms the timer, 0 disarms it.
    virtual void setInterval(Timer timer, int milliseconds) = 0;
    virtual void setFocus(Field field) = 0;
    // A modal box with the prompt and the title, an OK button only and no icon; returns when the
    // operator has closed it.
    virtual void showHint(const QString& prompt, const QString& title) = 0;

    // The run as a service tells it, beyond the lines that the window shows: the window has no
    // use for these.
    // Start wrote its START line; its first tick follows.
    virtual void relayStarted() {}
    // An alert begins to stand (AlertNews::Begins: none stood about its subject, or another, or
    // for another cause), or, standing, names one more message that target 2 missed.
    virtual void alertStands(AlertSubject /*subject*/, const StampedNotice& /*alert*/,
                             AlertNews /*news*/)
    {
    }
    // The alert that stood about the subject ends: what it said works again.
    virtual void alertEnds(AlertSubject /*subject*/, const StampedNotice& /*alert*/) {}
};

} // namespace engine
