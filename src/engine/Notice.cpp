// SPDX-License-Identifier: Apache-2.0
#include "engine/Notice.h"

namespace engine {

// Maps a Notice to its window text and, in subjectOf, to the subject whose success ends it as an
// alert. Both switches name every enumerator and have no default, so a compiler can warn about a
// new one left out; the returns after them serve only values outside the enumeration.
const char* noticeText(Notice notice)
{
    switch (notice) {
    case Notice::AllGood: return "All good ";
    case Notice::QmConnectBad: return "QM MQCONN bad ";
    case Notice::OpenTarget1Bad: return "OpenTarget1 bad ";
    case Notice::OpenTarget2Bad: return "OpenTarget2 bad ";
    case Notice::Target1Bad: return "Target1 bad ";
    case Notice::Target2Bad: return "Target2 bad ";
    case Notice::BasicPutBad: return "Basic put bad ";
    case Notice::AdditionalPutBad: return "Additional put bad ";
    case Notice::SourceGetBad: return "Source get bad ";
    case Notice::LogWriteBad: return "Log write bad ";
    case Notice::LogFileBad: return "Log file bad ";
    case Notice::LogCopyBad: return "Log copy bad ";
    case Notice::LogDeleteBad: return "Log delete bad ";
    case Notice::MonitoringIntervalBad: return "Monitoring interval bad ";
    case Notice::SettingsBad: return "Settings bad ";
    case Notice::CommitBad: return "Commit bad ";
    case Notice::PoisonMoved: return "Poison message moved ";
    case Notice::PoisonStopped: return "Poison message ";
    }
    return "";
}

// Relay keeps one standing alert per subject, so notices grouped here replace one another, and one
// success ends whichever of them stands.
AlertSubject subjectOf(Notice alert)
{
    switch (alert) {
    case Notice::QmConnectBad:
    case Notice::OpenTarget1Bad:
    case Notice::OpenTarget2Bad: return AlertSubject::QueueManager;
    case Notice::Target1Bad:
    case Notice::BasicPutBad: return AlertSubject::Target1;
    case Notice::Target2Bad:
    case Notice::AdditionalPutBad: return AlertSubject::Target2;
    case Notice::SourceGetBad:
    case Notice::CommitBad:
    case Notice::PoisonMoved:
    case Notice::PoisonStopped: return AlertSubject::SourceGet;
    case Notice::LogWriteBad:
    // The daily clear can raise this one too; Relay::clearEnded then passes AlertSubject::Clear
    // itself instead of asking here.
    case Notice::LogFileBad: return AlertSubject::Log;
    case Notice::LogCopyBad:
    case Notice::LogDeleteBad: return AlertSubject::Clear;
    // No alert, listed only to keep the switch complete.
    case Notice::AllGood:
    case Notice::MonitoringIntervalBad:
    case Notice::SettingsBad: return AlertSubject::Start;
    }
    return AlertSubject::Start;
}

} // namespace engine
