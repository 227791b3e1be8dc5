#pragma once

#include <QString>

namespace engine {

// The controls of the main window that the engine reads or writes, under the window's own names.
enum class Control {
    txtQueue,
    txtQueue1,
    txtQueue2,
    monInterval,
    cleartime,
    txtlogpath,
    txtlogcopypath,
    Check1,
    cmdStart,
    cmdStop,
    Label5,
    Label6,
    cboAPIRC,
    listLog1,
    listLog2,
    listLog3,
    listLog4,
    listLog5,
    listLog6,
    listLog7,
    listLog8,
    listLog9,
    txtBrowse,
    Length,
    mnuExit,
};

enum class Timer { Timer1, Timer2 };

// "txtQueue", "Label5", ...: the objectName of the control in the window.
const char* controlName(Control control);
const char* timerName(Timer timer);

// The main window as the engine sees it. The window implements it with its widgets; engine tests
// implement it with a plain map. Texts are the window's display texts; the engine converts them to
// and from the host's single-byte code page (HostText).
class RelayPanel {
public:
    virtual ~RelayPanel() = default;

    virtual QString text(Control control) const = 0;
    virtual void setText(Control control, const QString& text) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    // Check1 counts as ticked whenever its value is not "unticked".
    virtual bool isTicked(Control control) const = 0;
    // An interval above 0 arms the timer, 0 disarms it.
    virtual void setInterval(Timer timer, int milliseconds) = 0;
    virtual void setFocus(Control control) = 0;
    // A modal box with the prompt and the title, an OK button only and no icon; returns when the
    // operator has closed it.
    virtual void showHint(const QString& prompt, const QString& title) = 0;
};

} // namespace engine
