// SPDX-License-Identifier: Apache-2.0
#include "app/HeadlessProgram.h"

#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/ExitDeadline.h"
#include "app/ExitStatus.h"
#include "app/HeadlessPanel.h"
#include "app/Restarter.h"
#include "app/StartUp.h"
#include "app/StatusReport.h"
#include "app/TerminationSignals.h"
#include "engine/HostText.h"
#include "engine/PanelText.h"
#include "engine/Relay.h"
#include "engine/SystemClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <clocale>

namespace app {

namespace {

// In milliseconds, as QTimer takes it.
constexpr int kProgressInterval = 10000;

using engine::Field;

// Built from the panel's fields at the moment of the call, not from the options, so each start
// reports the values then held. A relative log path is resolved against the current folder: with
// /srv current, relay.log is shown as /srv/relay.log.
QByteArray startLine(const engine::RelayPanel& panel, const files::SettingsFile& settings)
{
    return "relaying " + engine::toHostBytes(panel.field(Field::SourceQueue)) + " to " +
           engine::toHostBytes(panel.field(Field::Target1Queue)) + " and " +
           engine::toHostBytes(panel.field(Field::Target2Queue)) + " every " +
           panel.field(Field::MonitoringInterval).trimmed().toLatin1() + " ms, log " +
           QDir::toNativeSeparators(QFileInfo(panel.field(Field::LogPath)).absoluteFilePath())
               .toLocal8Bit() +
           "; " + settingsText(settings);
}

} // namespace

// Builds the chain relay, restarter, status report (with --status-file) and panel, wires it up and
// enters the event loop. The objects and lambdas hold earlier locals by reference, so the order of
// declaration is a lifetime rule: the relay goes before the panels it calls.
int runHeadless(int& argc, char** argv, const StartOptions& options, const mq::Mqi& mqi,
                const std::function<std::string()>& backendCause)
{
    // First, so that it ends last: it holds over everything that the program's end takes down.
    ExitDeadline deadline(kExitEnded);
    // Qt keeps referring to argc and argv for as long as the application object lives, hence argc
    // by reference.
    QCoreApplication application(argc, argv);
    // DateTimeText follows the user's regional formats.
    std::setlocale(LC_ALL, "");
    const files::SettingsFile settings = startSettings(options);
    if (!options.start && !(settings.settings && settings.settings->autoStart())) {
        std::fputs("twinfeed: --headless needs --start, or settings whose fourth line is AVTO: "
                   "nothing else could start the relay\n",
                   stderr);
        return kExitUsage;
    }

    HeadlessPanel panel(backendCause);
    // Constructed in place, so the reference that the restarter takes to it stays good until the
    // end.
    std::optional<StatusReport> status;
    if (options.statusFile)
        status.emplace(panel, *options.statusFile);
    // The cast gives both arms of the conditional one type, so that a reference to the chosen
    // panel is bound.
    Restarter restarter(status ? static_cast<engine::RelayPanel&>(*status) : panel,
                        options.restartAfter);
    const engine::SystemClock clock;
    engine::Relay relay(restarter, mqi, clock);
    // Relay and restarter need each other: the relay takes the restarter as its panel, so the way
    // back can be set only now. Until then the restart timer's handler does nothing.
    restarter.attach(relay);
    // The panel's clear timer has run since its constructor, but it cannot expire before exec(),
    // so these handlers are in place in time.
    panel.onMonitoringTimer = [&relay] { relay.monitoringTimerExpired(); };
    panel.onClearTimer = [&relay] { relay.clearTimerExpired(); };
    // Written before the first tick, so that it stands before what that tick reports.
    panel.onStarted = [&] { printLine(stdout, startLine(panel, settings)); };
    if (status)
        QObject::connect(&restarter, &Restarter::restarting, &application,
                         [&status] { status->countRestart(); });

    // exit() makes exec() return once control is back in the event loop; while a relay call waits
    // on this thread, this handler cannot run.
    TerminationSignals termination(deadline);
    QObject::connect(&termination, &TerminationSignals::received, &application,
                     [] { QCoreApplication::exit(kExitEnded); });

    // Runs from Restarter::settle(), after the engine step. The failed call is still there to
    // print, as the panel drops it when Stop is next enabled, not when the relay stops.
    QObject::connect(&restarter, &Restarter::stopped, &application, [&](bool fault) {
        if (const std::optional<engine::CallResult>& failed = panel.lastFailedResult())
            printLine(stderr, "API RC: " + engine::resultText(*failed).toLatin1());
        if (!fault)
            return;
        // This branch just reports: settle() has started the restart timer before it emits.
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
    // A very coarse timer keeps to whole seconds, so the rate below is taken over the measured
    // time, not over kProgressInterval.
    progress.setTimerType(Qt::VeryCoarseTimer);
    QElapsedTimer sinceReport;
    qint64 reported = 0;
    QObject::connect(&progress, &QTimer::timeout, &application, [&] {
        const qint64 relayed = panel.relayed();
        // The count is the total since the panel was made, the rate that of the last interval:
        // going from 1000 to 1250 in 10 s prints 1250 messages and 25.0 per second. The floor of 1
        // ms avoids a division by zero.
        if (relayed != reported) {
            const double perSecond = double(relayed - reported) * 1000.0 /
                                     double(std::max<qint64>(1, sinceReport.elapsed()));
            printLine(stdout, QByteArray::number(relayed) +
                                  (relayed == 1 ? " message relayed, " : " messages relayed, ") +
                                  QByteArray::number(perSecond, 'f', 1) + " per second");
        }
        // Done after an idle interval too, or the next rate would be spread over the idle time.
        reported = relayed;
        sinceReport.restart();
    });
    sinceReport.start();
    progress.start(kProgressInterval);

    // Deferred into the event loop, because an exit() called before exec() would have no effect.
    QTimer::singleShot(0, &application, [&] { startUp(relay, restarter, options, settings); });
    return application.exec();
}

} // namespace app
