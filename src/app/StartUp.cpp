// SPDX-License-Identifier: Apache-2.0
#include "app/StartUp.h"

#include "app/CommandLine.h"
#include "app/Console.h"
#include "engine/Relay.h"
#include "engine/RelayPanel.h"
#include "files/DefaultPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace app {

// Chooses the settings file of the run, words it for the start line and carries out the start-up
// on the relay and its panel. The caller passes the file that startSettings returned to the other
// two, so that both speak of the same one. startUp fills the panel's fields before it loads the
// relay, and presses Start last.
files::SettingsFile startSettings(const StartOptions& options)
{
    if (options.settings)
        return *options.settings;
    return files::SettingsFile::find(
        {QDir::currentPath(), QCoreApplication::applicationDirPath(), files::userSettingsFolder()});
}

QByteArray settingsText(const files::SettingsFile& settings)
{
    if (!settings.found())
        return "no settings file: the default queues";
    const QByteArray path = QDir::toNativeSeparators(settings.path).toLocal8Bit();
    return settings.settings ? "settings " + path
                             : "settings " + path + " not used: the default queues";
}

void startUp(engine::Relay& relay, engine::RelayPanel& panel, const StartOptions& options,
             const files::SettingsFile& settings)
{
    using engine::Field;
    // The pairs hold pointers to the options' optionals; one that was not given leaves its field
    // as it is.
    for (const auto& [field, value] : {std::pair{Field::MonitoringInterval, &options.interval},
                                       std::pair{Field::LogPath, &options.logPath},
                                       std::pair{Field::LogCopyPath, &options.logCopyPath},
                                       std::pair{Field::ClearTime, &options.clearTime}}) {
        if (*value)
            panel.setField(field, **value);
    }
    if (!settings.problem.isEmpty())
        printLine(stderr, "the settings file " +
                              QDir::toNativeSeparators(settings.path).toLocal8Bit() +
                              " is not used: " + settings.problem.toLocal8Bit() +
                              "; the default queues instead");
    relay.setModes(options.modes);
    relay.load(settings);
    // With auto start in a usable file the load has already made the start, so --start adds no
    // second one. With a file that is missing or not usable, --start alone decides.
    const bool autoStart = settings.settings && settings.settings->autoStart();
    if (options.start && !autoStart)
        relay.start();
}

} // namespace app
