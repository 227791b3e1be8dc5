// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <functional>

// A started program whose standard output and standard error are collected as it runs.
class RunningProgram {
public:
    RunningProgram(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment, const QString& folder);
    ~RunningProgram();

    // Whether the program started.
    bool started() const { return m_started; }
    // Waits until condition holds, reading the output meanwhile; false after the timeout.
    bool waitFor(const std::function<bool()>& condition, int milliseconds = 20000);
    bool outputHas(const QByteArray& text)
    {
        return waitFor([&] { return m_out.contains(text); });
    }
    bool errorsHave(const QByteArray& text)
    {
        return waitFor([&] { return m_errors.contains(text); });
    }
    // Sends the signal and waits for the end; the exit status, or -1 when it did not end.
    int end(int signal);
    // Waits for the end; the exit status, or -1.
    int finish(int milliseconds = 20000);
    // Waits for the end and reads the rest of the output; false when it did not end.
    bool waitForEnd(int milliseconds = 20000);

    const QByteArray& out() const { return m_out; }
    const QByteArray& errors() const { return m_errors; }
    QProcess& process() { return m_process; }

private:
    void read();

    QProcess m_process;
    bool m_started = false;
    QByteArray m_out;
    QByteArray m_errors;
};

// The program's environment for a test: this process's (the scene's store), with the state folder
// given (as the folder of the user's settings too, which holds no twinfeed.ini) and the runtime
// folder unset, so that nothing of the user's is touched or needed.
QProcessEnvironment programEnvironment(const QString& stateFolder);

// A clear time H:MM that is not in the current hour, so that no daily clear runs under a test.
QString clearTimeAwayFromNow();
