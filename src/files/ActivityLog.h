#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace files {

// The activity log: one text file that only ever grows. Every write appends the line and CR LF
// and hands it to the operating system before it returns, so that a crash loses no line already
// written.
class ActivityLog {
public:
    // Opens the file at path for appending, creating it when missing, and keeps it open (closing
    // whatever was open before). False when it cannot be opened.
    bool open(const QString& path);
    bool isOpen() const;
    // Appends line + CR LF to the open file. False when no file is open or the write failed.
    bool write(const QByteArray& line);
    // Closes the open file; nothing happens when none is open.
    void close();

    // Open, append line + CR LF, close: the single-line writes. False when any of them failed.
    static bool appendLine(const QString& path, const QByteArray& line);

private:
    QFile m_file;
};

} // namespace files
