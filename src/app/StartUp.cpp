#include "app/StartUp.h"

#include "app/CommandLine.h"
#include "engine/Relay.h"
#include "engine/RelayPanel.h"

#include <QCoreApplication>
#include <QDir>

namespace app {

std::optional<files::Settings> startSettings(const StartOptions& options)
{
    if (options.settings)
        return options.settings;
    const QStringList folders = {QDir::currentPath(), QCoreApplication::applicationDirPath()};
    return files::Settings::read(files::Settings::locate(folders));
}

void startUp(engine::Relay& relay, engine::RelayPanel& panel, const StartOptions& options,
             const std::optional<files::Settings>& settings)
{
    using engine::Field;
    for (const auto& [field, value] : {std::pair{Field::MonitoringInterval, &options.interval},
                                       std::pair{Field::LogPath, &options.logPath},
                                       std::pair{Field::LogCopyPath, &options.logCopyPath},
                                       std::pair{Field::ClearTime, &options.clearTime}}) {
        if (*value)
            panel.setField(field, **value);
    }
    relay.load(settings);
    if (options.start && !(settings && settings->autoStart()))
        relay.start();
}

} // namespace app
