#include "app/HeadlessProgram.h"

#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/ExitDeadline.h"
#include "app/ExitStatus.h"
#include "app/HeadlessPanel.h"
#include "app/Restarter.h"
#include "app/StartUp.h"
#include "app/TerminationSignals.h"
#include "engine/HostText.h"
#include "engine/PanelText.h"
#include "engine/Relay.h"
#include "engine/SystemClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <clocale>

namespace app {

namespace {

constexpr int kProgressInterval = 10000;

using engine::Field;

QByteArray startLine(const engine::RelayPanel& panel)
{
    return "relaying " + engine::toHostBytes(panel.field(Field::SourceQueue)) + " to " +
           engine::toHostBytes(panel.field(Field::Target1Queue)) + " and " +
           engine::toHostBytes(panel.field(Field::Target2Queue)) + " every " +
           panel.field(Field::MonitoringInterval).trimmed().toLatin1() + " ms, log " +
           QFileInfo(panel.field(Field::LogPath)).absoluteFilePath().toLocal8Bit();
}

// What the window shows in its log path field beside "Log file bad ": the log, and why the
// system refused to open it (nothing when it opened but refused the line).
QByteArray logProblem(const QString& path, const QString& problem)
{
    return "the log " + QFileInfo(path).absoluteFilePath().toLocal8Bit() +
           " cannot be opened for appending" +
           (problem.isEmpty() ? QByteArray() : ": " + problem.toLocal8Bit());
}

} // namespace

int runHeadless(int& argc, char** argv, const StartOptions& options, const mq::Mqi& mqi)
{
    // First, so that it ends last: it holds over everything that the program's end takes down.
    ExitDeadline deadline(kExitEnded);
    QCoreApplication application(argc, argv);
    // DateTimeText follows the user's regional formats.
    std::setlocale(LC_ALL, "");
    const std::optional<files::Settings> settings = startSettings(options);
    if (!options.start && !(settings && settings->autoStart())) {
        std::fputs("twinfeed: --headless needs --start, or settings whose fourth line is AVTO: "
                   "nothing else could start the relay\n",
                   stderr);
        return kExitUsage;
    }

    HeadlessPanel panel;
    Restarter restarter(panel, options.restartAfter);
    const engine::SystemClock clock;
    engine::Relay relay(restarter, mqi, clock);
    restarter.attach(relay);
    panel.onMonitoringTimer = [&relay] { relay.monitoringTimerExpired(); };
    panel.onClearTimer = [&relay] { relay.clearTimerExpired(); };

    TerminationSignals termination(deadline);
    QObject::connect(&termination, &TerminationSignals::received, &application,
                     [] { QCoreApplication::exit(kExitEnded); });

    // Beside the clear's alert, why it kept the log: the clear's Start reports it.
    const auto reportClearProblem = [&relay] {
        if (!relay.state().clearProblem.isEmpty())
            printLine(stderr, relay.state().clearProblem.toLocal8Bit());
    };
    QObject::connect(&restarter, &Restarter::started, &application, [&] {
        printLine(stdout, startLine(panel));
        reportClearProblem();
    });
    QObject::connect(&restarter, &Restarter::stopped, &application, [&](bool fault) {
        reportClearProblem();
        if (const std::optional<engine::CallResult>& failed = panel.lastFailedResult())
            printLine(stderr, "API RC: " + engine::resultText(*failed).toLatin1());
        if (const std::optional<QString>& problem = relay.state().logProblem)
            printLine(stderr, logProblem(relay.state().LogPath, *problem));
        if (!fault)
            return;
        if (options.restartAfter > 0) {
            printLine(stderr, "the relay stopped for a fault: Start again in " +
                                  QByteArray::number(options.restartAfter) + " s");
        } else {
            printLine(stderr, "the relay stopped for a fault and --restart-after is 0: ending");
            QCoreApplication::exit(kExitCannotStart);
        }
    });

    // Progress while messages move, never more than a line per interval.
    QTimer progress;
    progress.setTimerType(Qt::VeryCoarseTimer);
    QElapsedTimer sinceReport;
    qint64 reported = 0;
    QObject::connect(&progress, &QTimer::timeout, &application, [&] {
        const qint64 relayed = panel.relayed();
        if (relayed != reported) {
            const double perSecond = double(relayed - reported) * 1000.0 /
                                     double(std::max<qint64>(1, sinceReport.elapsed()));
            printLine(stdout, QByteArray::number(relayed) +
                                  (relayed == 1 ? " message relayed, " : " messages relayed, ") +
                                  QByteArray::number(perSecond, 'f', 1) + " per second");
        }
        reported = relayed;
        sinceReport.restart();
    });
    sinceReport.start();
    progress.start(kProgressInterval);

    QTimer::singleShot(0, &application, [&] { startUp(relay, restarter, options, settings); });
    return application.exec();
}

} // namespace app
