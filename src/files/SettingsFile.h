// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "files/Settings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace files {

// The settings file of a run, as it was found: where it is, and its settings or why it cannot be
// used.
struct SettingsFile {
    // Empty when none was found.
    QString path;
    std::optional<Settings> settings;
    // Why the file found cannot be used: it cannot be read, or it holds fewer than three lines.
    // Empty when it can be used, or none was found.
    QString problem;

    // The file at path.
    static SettingsFile read(const QString& path);
    // The file from its bytes, as read from path.
    static SettingsFile parse(const QString& path, const QByteArray& data);
    // "twinfeed.ini" in the first of the folders that holds one (a file that cannot be used
    // included); none when no folder does.
    static SettingsFile find(const QStringList& folders);

    bool found() const { return !path.isEmpty(); }
};

} // namespace files
