// SPDX-License-Identifier: Apache-2.0
// twinfeed: the relay program. The composition root: the command line, the MQ backend, and the
// room it runs in, headless, with the window, or as the Windows service. On Windows it is built
// twice, as twinfeed.exe for the window (no console opens beside it) and as its console twin
// twinfeed.com, which a console runs for "twinfeed" before the .exe.

#include "app/CommandLine.h"
#include "app/ExitStatus.h"
#include "app/HeadlessProgram.h"
#include "app/ServiceCommandLine.h"
#include "app/ServiceProgram.h"
#include "app/WindowModule.h"
#include "mq/LoadedMqi.h"
#include "platform/ConsoleAttach.h"
#include "platform/ProcessIdentity.h"
#include "platform/ServiceRegistration.h"
#include "platform/StandardStreams.h"
#include "qmgr/EmbeddedMqi.h"
#include "qmgr/QueueManager.h"
#include "qmgr/SqliteSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

// The window module beside the program (the build tree), else in the installed tree's own library
// folder.
app::RunWindow loadWindow(QString& error)
{
    const QDir folder(QFileInfo(platform::programFile()).absolutePath());
    QStringList tried;
    for (const QString& path :
         {folder.filePath(QStringLiteral(TWINFEED_WINDOW_MODULE)),
          folder.filePath(QStringLiteral(TWINFEED_WINDOW_MODULE_DIR "/" TWINFEED_WINDOW_MODULE))}) {
        if (!QFile::exists(path)) {
            tried << path;
            continue;
        }
        QLibrary module(path);
        if (auto run = reinterpret_cast<app::RunWindow>(module.resolve(app::kRunWindow)))
            return run;
        error = module.errorString();
        return nullptr;
    }
    error = QStringLiteral("no window module at ") +
            QDir::toNativeSeparators(tried.join(QStringLiteral(" or ")));
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    qmgr::configureSqliteForProgram();
    platform::useBinaryStandardStreams();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const app::ServiceCommandLine service = app::ServiceCommandLine::parse(arguments);
    using Action = app::ServiceCommandLine::Action;
    const bool serviceRefused = !service.error().isEmpty() || (service.action() != Action::None &&
                                                               !platform::hasServiceManager());
    if (service.action() == Action::Run && !serviceRefused)
        return app::runService(argc, argv, service);
    // What a run without a window writes, a console that started twinfeed.exe shows too.
    if (serviceRefused || service.action() == Action::Uninstall) {
        platform::useParentConsole();
        if (!serviceRefused)
            return app::uninstallService();
        std::fprintf(stderr, "%s\n",
                     service.error().isEmpty()
                         ? "twinfeed: the service options are for Windows; on Linux the systemd "
                           "user unit twinfeed.service runs the relay headless"
                         : service.error().toLocal8Bit().constData());
        return app::kExitUsage;
    }
    const app::CommandLine line = app::CommandLine::parse(service.relayLine());
    if (service.action() == Action::Install || line.outcome() != app::CommandLine::Outcome::Run)
        platform::useParentConsole();
    switch (line.outcome()) {
    case app::CommandLine::Outcome::Help:
    case app::CommandLine::Outcome::Version: {
        QString text = line.output();
        if (line.outcome() == app::CommandLine::Outcome::Help && platform::hasServiceManager())
            text += app::ServiceCommandLine::helpText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? app::kExitEnded : app::kExitCannotStart;
    }
    case app::CommandLine::Outcome::UsageError:
        std::fprintf(stderr, "%s\n", line.output().toLocal8Bit().constData());
        return app::kExitUsage;
    case app::CommandLine::Outcome::Run: break;
    }
    if (service.action() == Action::Install)
        return app::installService(service);
    const app::StartOptions& options = line.options();

    // The embedded queue manager, unless TWINFEED_MQI_LIBRARY names an MQI library to load.
    std::unique_ptr<mq::LoadedMqi> library;
    mq::MqiEntryPoints backend = qmgr::embeddedEntryPoints();
    std::string loadError;
    if (qEnvironmentVariableIsSet("TWINFEED_MQI_LIBRARY")) {
        try {
            // The path's bytes as the environment holds them, whatever the locale.
            library = mq::LoadedMqi::load(qgetenv("TWINFEED_MQI_LIBRARY").toStdString());
            backend = library->entryPoints();
        } catch (const mq::LoadError& error) {
            loadError = error.what();
        }
    }

    if (options.headless) {
        if (!loadError.empty()) {
            std::fprintf(stderr, "twinfeed: %s\n", loadError.c_str());
            return app::kExitCannotStart;
        }
        // The embedded queue manager's causes go into the alert lines, each with its reason,
        // instead of lines of its own.
        std::function<std::string()> backendCause;
        if (!library) {
            qmgr::QueueManager::instance().reportStoreProblems(false);
            backendCause = [] { return qmgr::QueueManager::instance().storeProblem(); };
        }
        return app::runHeadless(argc, argv, options, mq::Mqi(backend), backendCause);
    }
    QString error;
    const app::RunWindow runWindow = loadWindow(error);
    if (!runWindow) {
        platform::useParentConsole();
        std::fprintf(stderr, "twinfeed: cannot show the window (%s); --headless runs without one\n",
                     error.toLocal8Bit().constData());
        return app::kExitCannotStart;
    }
    return runWindow(argc, argv, options, loadError.empty() ? &backend : nullptr,
                     loadError.c_str());
}
