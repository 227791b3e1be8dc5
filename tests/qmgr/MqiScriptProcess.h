// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <string>

inline const QString kScript = TWINFEED_BINARY_DIR "/tests/qmgr/mqi_script";

// An mqi_script process on the fixture's store: one command, one answer.
class Script {
public:
    Script()
    {
        m_process.start(kScript, {TWINFEED_MQI_LIBRARY_FILE});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~Script()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }

    std::string call(const std::string& command)
    {
        m_process.write((command + "\n").c_str());
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return "no answer: " + m_process.readAllStandardError().toStdString();
        return m_process.readLine().trimmed().toStdString();
    }
    enum class Ending { Returned, Killed };
    // A command that ends the process: how it ended. Killed is SIGKILL, or on Windows the exit
    // code 9 that mqi_script's TerminateProcess gives.
    Ending end(const std::string& command)
    {
        m_process.write((command + "\n").c_str());
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(30000));
        if (m_process.exitStatus() == QProcess::CrashExit || m_process.exitCode() == 9)
            return Ending::Killed;
        EXPECT_EQ(m_process.exitCode(), 0);
        return Ending::Returned;
    }

private:
    QProcess m_process;
};
