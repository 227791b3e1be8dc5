/*
 * Turns control and timer enumerators into names as plain C strings, keeping no state. The results
 * point to string literals, so they stay valid for the whole run and no caller may free them.
 */
#include "engine/RelayPanel.h"

namespace engine {

const char* controlName(Control control)
{
    // Without a default label, a compiler that checks enum switches can report an enumerator added
    // without its name.
    switch (control) {
    case Control::txtQueue: return "txtQueue";
    case Control::txtQueue1: return "txtQueue1";
    case Control::txtQueue2: return "txtQueue2";
    case Control::monInterval: return "monInterval";
    case Control::cleartime: return "cleartime";
    case Control::txtlogpath: return "txtlogpath";
    case Control::txtlogcopypath: return "txtlogcopypath";
    case Control::Check1: return "Check1";
    case Control::cmdStart: return "cmdStart";
    case Control::cmdStop: return "cmdStop";
    case Control::Label5: return "Label5";
    case Control::Label6: return "Label6";
    case Control::cboAPIRC: return "cboAPIRC";
    case Control::listLog1: return "listLog1";
    case Control::listLog2: return "listLog2";
    case Control::listLog3: return "listLog3";
    case Control::listLog4: return "listLog4";
    case Control::listLog5: return "listLog5";
    case Control::listLog6: return "listLog6";
    case Control::listLog7: return "listLog7";
    case Control::listLog8: return "listLog8";
    case Control::listLog9: return "listLog9";
    case Control::txtBrowse: return "txtBrowse";
    case Control::Length: return "Length";
    case Control::mnuExit: return "mnuExit";
    }
    return "";
}

const char* timerName(Timer timer)
{
    // Every value but Timer1 yields "Timer2", so a third timer would need a branch of its own.
    return timer == Timer::Timer1 ? "Timer1" : "Timer2";
}

} // namespace engine
