// SPDX-License-Identifier: Apache-2.0
#include "app/ServiceProgram.h"

#include "app/ExitStatus.h"
#include "app/RotatingFile.h"
#include "app/ServiceCommandLine.h"
#include "platform/ConsoleAttach.h"
#include "platform/DefaultFolders.h"
#include "platform/ProcessIdentity.h"
#include "platform/ServiceHost.h"
#include "platform/ServiceRegistration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace app {

namespace {

// Registers and removes the Windows service, and runs as it. runService enters the service host,
// whose callback makes the Qt application and hands over to superviseRelay; that starts the
// console program as a child process and copies its two output streams into rotating files. The
// child's end leaves the event loop, and the resulting status travels back through the callback to
// the caller. installService composes the arguments with which the manager later starts the
// program, so what it registers must be what the --service run can read.
const wchar_t* const kServiceName = L"Twinfeed";
constexpr int kStopGrace = 4000; // of the manager's 5 s for a stop

// Taken from the program's own file, not from the current folder, which need not be where the
// programs lie.
QDir programFolder()
{
    return QFileInfo(platform::programFile()).absoluteDir();
}

QString nativePath(const std::filesystem::path& path)
{
    return QDir::toNativeSeparators(QString::fromStdWString(path.wstring()));
}

std::vector<std::wstring> wide(const QStringList& texts)
{
    std::vector<std::wstring> result;
    for (const QString& text : texts)
        result.push_back(text.toStdWString());
    return result;
}

// A line of the service's own for its output files, after the local time as the relay's lines.
QByteArray stamped(const QString& line)
{
    return QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() +
           " service: " + line.toLocal8Bit() + '\n';
}

int superviseRelay(platform::ServiceHost& host, const ServiceCommandLine& line)
{
    const std::filesystem::path files = platform::serviceFolder();
    // Before the two files are opened, since they lie in this folder.
    platform::makeOwnerOnlyFolder(files);
    const QDir folder(nativePath(files));
    RotatingFile out(folder.filePath(QStringLiteral("stdout.log")));
    RotatingFile errors(folder.filePath(QStringLiteral("stderr.log")));
    if (!out.open() || !errors.open())
        return kExitCannotStart;

    // Declared after the two files, so that it is destroyed before them: its handlers write to
    // them by reference.
    QProcess relay;
    relay.setProgram(QDir::toNativeSeparators(programFolder().filePath(TWINFEED_CONSOLE_PROGRAM)));
    relay.setArguments(QStringList{QStringLiteral("--headless"), QStringLiteral("--start")} +
                       line.relayOptions({}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The store reaches the relay through the environment, not as an option. Without --store the
    // relay inherits whatever value the service itself has.
    if (!line.store().isEmpty())
        environment.insert(QStringLiteral("TWINFEED_QM_STORE"), line.store());
    relay.setProcessEnvironment(environment);
    relay.setWorkingDirectory(folder.path());
    QObject::connect(&relay, &QProcess::readyReadStandardOutput, &relay,
                     [&] { out.write(relay.readAllStandardOutput()); });
    QObject::connect(&relay, &QProcess::readyReadStandardError, &relay,
                     [&] { errors.write(relay.readAllStandardError()); });
    // Set and read on this thread only, since the stop is queued to it, so it needs no lock.
    bool stopping = false;
    QObject::connect(&relay, &QProcess::finished, &relay, [&](int status) {
        // What is still buffered goes out first, so that it stands before the line about the
        // relay's end and is not lost when the loop is left.
        out.write(relay.readAllStandardOutput());
        errors.write(relay.readAllStandardError());
        if (!stopping)
            errors.write(stamped(
                QStringLiteral("the relay ended with status %1; the service stops").arg(status)));
        // After a stop the result is kExitEnded whatever the relay returned, even when it was
        // killed. Otherwise its own status passes on: a relay that ends with 1 makes exec() below
        // return 1.
        QCoreApplication::exit(stopping ? kExitEnded : status);
    });

    // Written before the start, so that a start that fails leaves its command line in the file
    // above the reason.
    errors.write(stamped(QStringLiteral("starts ") +
                         QString::fromStdWString(platform::commandLine(
                             relay.program().toStdWString(), wide(relay.arguments())))));
    relay.start();
    if (!relay.waitForStarted()) {
        errors.write(
            stamped(QStringLiteral("the relay cannot be started: ") + relay.errorString()));
        return kExitCannotStart;
    }
    // Reported only once the relay's process exists; a failed start has returned above without it.
    host.reportRunning();
    // From the manager's thread, queued to this one.
    host.onStop([&] {
        // The QProcess belongs to this thread and must not be touched from the manager's. The
        // handler therefore only posts the work and returns without waiting for the relay to end.
        QMetaObject::invokeMethod(
            &relay,
            [&] {
                // For the finished handler, which would otherwise log the end as unexpected and
                // pass on the relay's status.
                stopping = true;
                // A relay that cannot be interrupted would not end by itself, so it is killed
                // without the grace.
                if (!platform::interruptConsoleProgram(relay.processId()))
                    relay.kill();
                // A relay that ends after 1 s leaves the event loop then, and the timer, bound to
                // the relay object, goes with it. Otherwise the line is written after 4000 ms, and
                // the kill leads to the finished handler as any other end does.
                QTimer::singleShot(kStopGrace, &relay, [&] {
                    errors.write(stamped(QStringLiteral("the relay did not end within %1 s of the "
                                                        "stop: killed")
                                             .arg(kStopGrace / 1000)));
                    relay.kill();
                });
            },
            Qt::QueuedConnection);
    });
    const int status = QCoreApplication::exec();
    // The handler refers to locals of this function, so it is taken away before they go. A stop
    // still queued is dropped with the relay object, its receiver.
    host.onStop(nullptr);
    return status;
}

} // namespace

// Checks that both programs are there, then builds the arguments, registers the service and makes
// its folder, in this order, so that a missing program ends it before anything is registered. A
// missing settings file does not refuse the installation; it only adds a hint.
int installService(const ServiceCommandLine& line)
{
    const QDir folder = programFolder();
    for (const char* program : {TWINFEED_SERVICE_PROGRAM, TWINFEED_CONSOLE_PROGRAM}) {
        if (!QFileInfo::exists(folder.filePath(QLatin1String(program)))) {
            std::fprintf(stderr,
                         "twinfeed: the service is not installed: it runs %s, which is "
                         "missing in %s\n",
                         program,
                         QDir::toNativeSeparators(folder.path()).toLocal8Bit().constData());
            return kExitCannotStart;
        }
    }
    const QString settings = QDir::toNativeSeparators(
        QDir(nativePath(platform::serviceFolder())).filePath(QStringLiteral("twinfeed.ini")));
    QString store = line.store();
    // The service does not run in the operator's console, so a store set there is fixed in the
    // registered arguments; --store goes before it. A relative path is resolved now, while the
    // current folder is still the operator's: store.db in C:\data becomes C:\data\store.db.
    if (store.isEmpty() && qEnvironmentVariableIsSet("TWINFEED_QM_STORE"))
        store = QDir::toNativeSeparators(
            QFileInfo(qEnvironmentVariable("TWINFEED_QM_STORE")).absoluteFilePath());

    // With --service the program takes the path to runService when the manager starts it;
    // superviseRelay then turns --store back into the environment variable.
    QStringList arguments{QStringLiteral("--service")};
    if (!store.isEmpty())
        arguments << QStringLiteral("--store") << store;
    arguments << line.relayOptions(settings);
    platform::ServiceDefinition service;
    service.name = kServiceName;
    service.description = L"Relays text messages from one MQ queue to two others (twinfeed "
                          L"--headless).";
    service.program =
        QDir::toNativeSeparators(folder.filePath(QLatin1String(TWINFEED_SERVICE_PROGRAM)))
            .toStdWString();
    service.arguments = wide(arguments);
    service.start = line.start() == ServiceCommandLine::Start::Automatic
                        ? platform::ServiceDefinition::Start::Automatic
                        : platform::ServiceDefinition::Start::OnDemand;
    // The error text is empty on success.
    if (const std::string error = platform::installService(service); !error.empty()) {
        std::fprintf(stderr, "twinfeed: the service Twinfeed is not installed: %s\n",
                     error.c_str());
        return kExitCannotStart;
    }
    // Made now for the settings that the operator is to write there.
    platform::makeOwnerOnlyFolder(platform::serviceFolder());
    std::printf("twinfeed: the service Twinfeed is installed, to start %s: %s\n",
                service.start == platform::ServiceDefinition::Start::Automatic
                    ? "at boot (net start Twinfeed starts it now)"
                    : "on demand (net start Twinfeed)",
                QString::fromStdWString(platform::commandLine(service.program, service.arguments))
                    .toLocal8Bit()
                    .constData());
    if (!line.settingsGiven() && !QFileInfo::exists(settings))
        std::printf("twinfeed: it reads its settings from %s, which is not there yet: write the "
                    "four lines there before it starts\n",
                    settings.toLocal8Bit().constData());
    return kExitEnded;
}

int uninstallService()
{
    if (const std::string error = platform::uninstallService(kServiceName); !error.empty()) {
        std::fprintf(stderr, "twinfeed: the service Twinfeed is not removed: %s\n", error.c_str());
        return kExitCannotStart;
    }
    std::printf("twinfeed: the service Twinfeed is removed\n");
    return kExitEnded;
}

int runService(int& argc, char** argv, const ServiceCommandLine& line)
{
    // Kept outside the callback, because run() hands back an error text and not the exit status.
    int status = kExitEnded;
    const std::string error =
        platform::ServiceHost::run(kServiceName, [&](platform::ServiceHost& host) {
            // Made inside the callback, so that the application, the relay's process and the event
            // loop share the thread on which the host calls it.
            QCoreApplication application(argc, argv);
            status = superviseRelay(host, line);
            return status;
        });
    if (!error.empty()) {
        // Before the message, so that a console from which the program was started shows it.
        platform::useParentConsole();
        std::fprintf(stderr,
                     "twinfeed: --service runs only as the service that --install-service "
                     "registers: %s\n",
                     error.c_str());
        return kExitCannotStart;
    }
    return status;
}

} // namespace app
