// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/RelayModes.h"
#include "files/SettingsFile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the command line asks of a run. The field values are texts exactly as an operator would
// type them into the window before Start; an absent one leaves the window's own value.
struct StartOptions {
    // Read from --settings FILE; nothing means "look for twinfeed.ini".
    std::optional<files::SettingsFile> settings;
    std::optional<QString> interval;
    std::optional<QString> logPath;
    std::optional<QString> logCopyPath;
    std::optional<QString> clearTime;
    // --status-file: where the relay's state is kept for monitoring.
    std::optional<QString> statusFile;
    bool start = false;
    bool headless = false;
    // Seconds after a fault stop until Start is pressed again; 0 never.
    int restartAfter = 0;
    // --syncpoint, --backout-threshold, --backout-queue, --keep-descriptor, --batch.
    engine::RelayModes modes;
};

// twinfeed's command line, parsed before anything else runs. Qt's own window options (-platform,
// -style, ...) are accepted so that QApplication can act on them.
class CommandLine {
public:
    enum class Outcome { Run, Help, Version, UsageError };

    // arguments[0] is the program; the rest as given.
    static CommandLine parse(const QStringList& arguments);

    Outcome outcome() const { return m_outcome; }
    // The help or version text for standard output, or the one-line usage error for standard
    // error; empty for Run.
    const QString& output() const { return m_output; }
    const StartOptions& options() const { return m_options; }

private:
    Outcome m_outcome = Outcome::Run;
    QString m_output;
    StartOptions m_options;
};

} // namespace app
