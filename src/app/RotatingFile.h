// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace app {

// A file that output is appended to, kept below a size as the common service wrappers keep their
// output files: before a line would take it past the limit, the file becomes its first older copy
// (stdout.log becomes stdout.1.log, stdout.1.log stdout.2.log, and so on) and a new one starts;
// the oldest copy beyond those kept goes. Lines stay whole in one file, even when they come in
// pieces; a line longer than the limit fills a file of its own. Bytes pass unchanged.
class RotatingFile {
public:
    static constexpr qint64 kLimit = 10 * 1024 * 1024;
    static constexpr int kKept = 2;

    explicit RotatingFile(const QString& path, qint64 limit = kLimit, int kept = kKept);

    // Opens the file for appending, where it continues what an earlier run wrote. False, with the
    // reason in errorString(), when it cannot be.
    bool open();
    void write(const QByteArray& bytes);
    QString errorString() const { return m_file.errorString(); }

    // The path of the older copy `number`, from 1 (the newest).
    QString copyPath(int number) const;

private:
    void rotate();

    QFile m_file;
    const qint64 m_limit;
    const int m_kept;
    bool m_atLineStart = true;
};

} // namespace app
