#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace files {

// The bytes without the blanks (spaces, nothing else) at their start and end: the one trimming
// that queue names, the start mode and the monitoring interval get.
QByteArray withoutBlanksAround(const QByteArray& bytes);

// The settings file "twinfeed.ini": the three queue names and the start mode, each line as bytes
// exactly as it stands in the file (nothing trimmed).
struct Settings {
    static constexpr const char* kFileName = "twinfeed.ini";

    QByteArray sourceQueue;
    QByteArray targetQueue1;
    QByteArray targetQueue2;
    QByteArray startMode;

    // The first four lines of the file at path. A line ends at CR, CR LF or LF; a UTF-8 byte-order
    // mark at the very start belongs to no line. Nothing when the file cannot be opened or read,
    // or ends before its fourth line.
    static std::optional<Settings> read(const QString& path);
    // The same from the file's bytes.
    static std::optional<Settings> parse(QByteArray data);

    // The path of "twinfeed.ini" in the first folder that holds one; in the first folder when none
    // does.
    static QString locate(const QStringList& folders);

    // The start mode asks for the auto start: "AVTO" between any blanks.
    bool autoStart() const;
};

} // namespace files
