// SPDX-License-Identifier: Apache-2.0
#include "ui/PanelRoles.h"

#include "engine/RelayPanel.h"

namespace ui {

using namespace engine;

// Maps the engine's roles to the object names of the controls that play them, with one overload
// for each role enumeration. MainWindow gives its controls and timers these names when it builds
// them and later finds them by the result, so a name has to be changed on both sides together. The
// results are string literals, which last as long as the program; MainWindow's cache of controls
// depends on that.
const char* controlName(Field field)
{
    switch (field) {
    case Field::SourceQueue: return "txtQueue";
    case Field::Target1Queue: return "txtQueue1";
    case Field::Target2Queue: return "txtQueue2";
    case Field::MonitoringInterval: return "monInterval";
    case Field::ClearTime: return "cleartime";
    case Field::LogPath: return "txtlogpath";
    case Field::LogCopyPath: return "txtlogcopypath";
    }
    return "";
}

// MessageData is the one display here held by a text field; the others are labels, whose texts
// MainWindow ends at the first NUL.
const char* controlName(Display display)
{
    switch (display) {
    case Display::AlertLine: return "Label5";
    case Display::StateLine: return "Label6";
    case Display::LastCallResult: return "cboAPIRC";
    case Display::MessageData: return "txtBrowse";
    case Display::MessageLength: return "Length";
    }
    return "";
}

// The numbers follow the order of the captions in MainWindow's constructor.
const char* controlName(HeaderField field)
{
    switch (field) {
    case HeaderField::CodedCharSetId: return "listLog1";
    case HeaderField::Format: return "listLog2";
    case HeaderField::Priority: return "listLog3";
    case HeaderField::Persistence: return "listLog4";
    case HeaderField::ReplyToQMgr: return "listLog5";
    case HeaderField::UserIdentifier: return "listLog6";
    case HeaderField::PutApplName: return "listLog7";
    case HeaderField::PutDate: return "listLog8";
    case HeaderField::PutTime: return "listLog9";
    }
    return "";
}

const char* controlName(Command command)
{
    switch (command) {
    case Command::Start: return "cmdStart";
    case Command::Stop: return "cmdStop";
    case Command::AuxiliaryDisconnect: return "Check1";
    }
    return "";
}

const char* controlName(Timer timer)
{
    switch (timer) {
    case Timer::Monitoring: return "Timer1";
    case Timer::Clear: return "Timer2";
    }
    return "";
}

} // namespace ui
