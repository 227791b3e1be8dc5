// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

#include <optional>

namespace files {

// The bytes without the blanks (spaces, nothing else) at their start and end: the one trimming
// that queue names, the start mode and the monitoring interval get.
QByteArray withoutBlanksAround(const QByteArray& bytes);

// The settings of "twinfeed.ini": the three queue names and the start mode, each line as bytes
// exactly as it stands in the file (nothing trimmed).
struct Settings {
    static constexpr const char* kFileName = "twinfeed.ini";

    QByteArray sourceQueue;
    QByteArray targetQueue1;
    QByteArray targetQueue2;
    // Empty when the file has three lines only: it waits for Start, as an empty fourth line does.
    QByteArray startMode;

    // The first four lines of a settings file's bytes. A line ends at CR, CR LF or LF; a UTF-8
    // byte-order mark at the very start belongs to no line. Nothing when the file ends before its
    // third line.
    static std::optional<Settings> parse(QByteArray data);

    // The start mode asks for the auto start: "AVTO" between any blanks.
    bool autoStart() const;
};

} // namespace files
