// SPDX-License-Identifier: Apache-2.0
#include "RunningProgram.h"

#include "Termination.h"

#include <QDateTime>
#include <QTest>

#include <csignal>

// Runs a program as a child process and gathers what it writes until it ends. The constructor
// starts it and waits for the start; the waiting methods move new output into two growing buffers,
// so text seen earlier can still be found later. A signalled end goes through finish and
// waitForEnd, and the destructor kills a program that still runs. The two free functions prepare
// the environment and a clear time for such a program.
RunningProgram::RunningProgram(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment, const QString& folder)
{
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(folder);
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted();
}

RunningProgram::~RunningProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void RunningProgram::read()
{
    m_out += m_process.readAllStandardOutput();
    m_errors += m_process.readAllStandardError();
}

bool RunningProgram::waitFor(const std::function<bool()>& condition, int milliseconds)
{
    return QTest::qWaitFor(
        [&] {
            // Waits at most 10 ms for output, so the condition is also tried again while the
            // program is silent.
            m_process.waitForReadyRead(10);
            read();
            return condition();
        },
        milliseconds);
}

int RunningProgram::end(int signal)
{
    // A program that has already ended gives -1 too, even if its exit status was 0.
    if (m_process.state() == QProcess::NotRunning || !sendTermination(m_process, signal))
        return -1;
    return finish();
}

int RunningProgram::finish(int milliseconds)
{
    // A crash counts as no exit status, so it cannot pass for a normal code.
    if (!waitForEnd(milliseconds) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

bool RunningProgram::waitForEnd(int milliseconds)
{
    const bool ended = m_process.waitForFinished(milliseconds);
    // Read after a timeout as well, so that failure messages can show the output so far.
    read();
    return ended;
}

QProcessEnvironment programEnvironment(const QString& stateFolder)
{
    // Includes variables set with qputenv, which is how the scene's store reaches the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_STATE_HOME", stateFolder);
    // No settings file of the user's: none is looked for there.
    environment.insert("XDG_CONFIG_HOME", stateFolder);
    environment.remove("XDG_RUNTIME_DIR");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return environment;
}

QString clearTimeAwayFromNow()
{
    // Neither this hour nor the next, which a long test could reach.
    const int hour = QDateTime::currentDateTime().time().hour();
    // At 4:30, 5:00 would be the next hour and at 5:30 the current one; both get 8:00. At 3:59,
    // 5:00 is still over an hour away.
    return hour == 4 || hour == 5 ? QStringLiteral("8:00") : QStringLiteral("5:00");
}
