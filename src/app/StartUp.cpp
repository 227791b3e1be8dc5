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
    using engine::Control;
    for (const auto& [control, value] : {std::pair{Control::monInterval, &options.interval},
                                         std::pair{Control::txtlogpath, &options.logPath},
                                         std::pair{Control::txtlogcopypath, &options.logCopyPath},
                                         std::pair{Control::cleartime, &options.clearTime}}) {
        if (*value)
            panel.setText(control, **value);
    }
    relay.load(settings);
    if (options.start && !(settings && settings->autoStart()))
        relay.start();
}

} // namespace app
