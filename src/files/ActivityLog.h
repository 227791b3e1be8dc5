// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

namespace files {

// The activity log: one text file that only ever grows. Every write appends the line and CR LF
// and hands it to the operating system before it returns, so that a crash loses no line already
// written. A write either appends the whole line or leaves the file as it was: a write cut short
// (a full disk) is cut back to the end of the last whole line, so that no partial line is ever
// glued to the next one.
//
// Every open finds the file as LogFilePath does (no link that another user planted, no file of
// another user's) and makes a missing one readable by its owner alone; an existing one keeps the
// mode that its owner gave it.
class ActivityLog {
public:
    // The clock by which the log looks at its path at most once a second: its reading in whole
    // seconds, of any epoch.
    using Seconds = std::function<qint64()>;
    // How an open or a single-line append ended.
    struct [[nodiscard]] Result {
        bool ok = true;
        // Why the file could not be opened, in the system's words; empty when it opened.
        QString openProblem;
        explicit operator bool() const { return ok; }
    };

    static constexpr QFileDevice::Permissions kOwnerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // By the system clock unless another is given.
    explicit ActivityLog(Seconds seconds = {});

    // Opens the file at path for appending, creating it with the permissions when missing, and
    // keeps it open (closing whatever was open before).
    Result open(const QString& path, QFileDevice::Permissions ifMissing = kOwnerOnly);
    bool isOpen() const;
    // Appends line + CR LF to the open file. The log follows its path: when the file there was
    // deleted or moved away since it was opened (by an operator, by logrotate), the line goes to a
    // new file at the path, made readable by its owner alone. It looks at the path once in each
    // second of its clock, so the lines of the second of a move still go to the moved file, which
    // is kept. False when no file is open or the write failed.
    bool write(const QByteArray& line);
    // Closes the open file; nothing happens when none is open.
    void close();

    // Open, append line + CR LF, close: the single-line writes. Not ok when any of them failed.
    static Result appendLine(const QString& path, const QByteArray& line);
    // Writes line + CR LF to standard error, whole, and flushes it: the last place for a line
    // that no file could take.
    static void writeToStandardError(const QByteArray& line);

private:
    // Opens the file that m_path names; why it could not, or empty.
    QString openAtPath(QFileDevice::Permissions ifMissing);
    // Whether the path still names the open file: one stat of the path.
    bool isStillAtPath() const;

    qint64 now() const;

    Seconds m_seconds;
    // The second in which the path was last found to name the open file.
    qint64 m_checkedAt = 0;
    QString m_path;
    QFile m_file;
    std::optional<platform::FileIdentity> m_openId; // of the open file, where the system has one
};

} // namespace files
