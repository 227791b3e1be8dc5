#pragma once

#include <QString>

#include <array>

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

// The main window as the engine sees it: the engine reads what the operator typed and shows its
// results, each by its role; the window maps the roles to its controls. Engine tests implement it
// with a plain map. The engine keeps what it decided itself: it never reads back what it showed.
// Texts are display texts; the engine converts them to and from the host's single-byte code page
// (HostText).
class RelayPanel {
public:
    virtual ~RelayPanel() = default;

    virtual QString field(Field field) const = 0;
    // The window's load and the start-up fill the fields as the operator would.
    virtual void setField(Field field, const QString& text) = 0;
    // Whether the auxiliary disconnect switch is ticked: any state but unticked counts.
    virtual bool auxiliaryDisconnect() const = 0;

    virtual void showText(Display display, const QString& text) = 0;
    virtual void showHeader(HeaderField field, const QString& text) = 0;
    virtual void setEnabled(Command command, bool enabled) = 0;
    // An interval above 0 arms the timer, 0 disarms it.
    virtual void setInterval(Timer timer, int milliseconds) = 0;
    virtual void setFocus(Field field) = 0;
    // A modal box with the prompt and the title, an OK button only and no icon; returns when the
    // operator has closed it.
    virtual void showHint(const QString& prompt, const QString& title) = 0;
};

} // namespace engine
