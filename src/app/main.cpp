// twinfeed: the relay program. The composition root: the MQ backend, the main window and the
// relay engine, and the start-up.

#include "TerminationSignals.h"
#include "engine/Clock.h"
#include "engine/Relay.h"
#include "files/Settings.h"
#include "mq/LoadedMqi.h"
#include "qmgr/EmbeddedMqi.h"
#include "ui/MainWindow.h"
#include "ui/ModalDialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstdlib>
#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // DateTimeText follows the user's regional formats.
    std::setlocale(LC_ALL, "");
    // The main window decides when the program ends: not while a Help or About window is shown.
    app.setQuitOnLastWindowClosed(false);

    // The embedded queue manager, unless TWINFEED_MQI_LIBRARY names an MQI library to load. A
    // library that cannot be used ends the program before any relaying: no silent fallback.
    std::unique_ptr<mq::LoadedMqi> library;
    mq::MqiEntryPoints backend = qmgr::embeddedEntryPoints();
    if (qEnvironmentVariableIsSet("TWINFEED_MQI_LIBRARY")) {
        try {
            // The path's bytes as the environment holds them, whatever the locale.
            library = mq::LoadedMqi::load(qgetenv("TWINFEED_MQI_LIBRARY").toStdString());
        } catch (const mq::LoadError& error) {
            QMessageBox box(QMessageBox::Critical, "Twinfeed", QString::fromLocal8Bit(error.what()),
                            QMessageBox::Ok);
            ui::ModalDialogs::run(box);
            return EXIT_FAILURE;
        }
        backend = library->entryPoints();
    }
    const mq::Mqi mqi(backend);
    const engine::SystemClock clock;

    ui::MainWindow window;
    engine::Relay relay(window, mqi, clock);
    window.attach(relay);
    QObject::connect(&window, &ui::MainWindow::quitRequested, &app, &QApplication::quit);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &window,
                     &ui::MainWindow::exitProgram);

    window.show();
    // The window's load runs inside the event loop, so that an Exit during a hint box of the auto
    // start ends the program too.
    QTimer::singleShot(0, &window, [&relay] {
        const QStringList folders = {QDir::currentPath(), QCoreApplication::applicationDirPath()};
        relay.load(files::Settings::read(files::Settings::locate(folders)));
    });
    return app.exec();
}
