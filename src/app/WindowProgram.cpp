// SPDX-License-Identifier: Apache-2.0
// The window room of twinfeed, built as the module that the program loads to show a window: the
// main window, the relay engine on it, the start-up.

#include "app/CommandLine.h"
#include "app/ExitDeadline.h"
#include "app/ExitStatus.h"
#include "app/Restarter.h"
#include "app/StartUp.h"
#include "app/StatusReport.h"
#include "app/TerminationSignals.h"
#include "app/WindowModule.h"
#include "engine/Relay.h"
#include "engine/SystemClock.h"
#include "mq/Mqi.h"
#include "ui/MainWindow.h"
#include "ui/ModalDialogs.h"
#include "ui/PanelRoles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

QtMessageHandler g_qtHandler = nullptr;
bool g_connectingDisplay = false;

// Qt's platform plugins say what they cannot do, which tells an operator nothing: that the
// offscreen platform cannot propagate size hints, that there is no XDG_RUNTIME_DIR.
void withoutPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg &&
        (text == QLatin1String("This plugin does not support propagateSizeHints()") ||
         text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    g_qtHandler(type, context, text);
    // Qt aborts when no platform plugin can show a window (no display, a platform that is not
    // installed); the program has then only not started, and says how to run without a window.
    if (type == QtFatalMsg && g_connectingDisplay) {
        std::fputs("twinfeed: the window cannot be shown; --headless runs without one\n", stderr);
        std::fflush(stderr);
        std::_Exit(app::kExitCannotStart);
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int twinfeedRunWindow(int& argc, char** argv,
                                               const app::StartOptions& options,
                                               const mq::MqiEntryPoints* backend,
                                               const char* loadError)
{
    // First, so that it ends last: it holds over everything that the program's end takes down.
    app::ExitDeadline deadline(app::kExitEnded);
    g_qtHandler = qInstallMessageHandler(withoutPlatformNoise);
    g_connectingDisplay = true;
    QApplication application(argc, argv);
    g_connectingDisplay = false;
    // DateTimeText follows the user's regional formats.
    std::setlocale(LC_ALL, "");
    // The main window decides when the program ends: not while a Help or About window is shown.
    application.setQuitOnLastWindowClosed(false);

    // A library that cannot be used ends the program before any relaying: no silent fallback.
    if (!backend) {
        QMessageBox box(QMessageBox::Critical, "Twinfeed", QString::fromLocal8Bit(loadError),
                        QMessageBox::Ok);
        ui::ModalDialogs::run(box);
        return app::kExitCannotStart;
    }
    const mq::Mqi mqi(*backend);
    const engine::SystemClock clock;

    ui::MainWindow window;
    std::optional<app::StatusReport> status;
    if (options.statusFile)
        status.emplace(window, *options.statusFile);
    app::Restarter restarter(status ? static_cast<engine::RelayPanel&>(*status) : window,
                             options.restartAfter);
    if (status)
        QObject::connect(&restarter, &app::Restarter::restarting, &application,
                         [&status] { status->countRestart(); });
    engine::Relay relay(restarter, mqi, clock);
    restarter.attach(relay);
    window.attach(relay);
    QObject::connect(window.findChild<QAbstractButton*>(ui::controlName(engine::Command::Stop)),
                     &QAbstractButton::clicked, &restarter, &app::Restarter::operatorStopped);
    // Exit runs in an event handler of the window thread, which may have more to do before the
    // program ends (the rest of a tick whose hint box the request closed), waiting on the store:
    // the deadline holds over that too.
    QObject::connect(&window, &ui::MainWindow::quitRequested, &application, [&deadline] {
        deadline.arm();
        QApplication::quit();
    });
    TerminationSignals termination(deadline);
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &ui::MainWindow::exitProgram);

    window.show();
    // The window's load runs inside the event loop, so that an Exit during a hint box of the auto
    // start ends the program too.
    QTimer::singleShot(
        0, &window, [&] { app::startUp(relay, restarter, options, app::startSettings(options)); });
    return application.exec();
}
