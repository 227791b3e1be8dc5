// SPDX-License-Identifier: Apache-2.0
#include "files/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace files {

// Finds, reads and checks the settings file, turning each failure into a problem text beside the
// path. Control runs from find to read to parse, and parse also serves callers that already hold
// the bytes.
SettingsFile SettingsFile::read(const QString& path)
{
    QFile file(path);
    // A folder opens on some systems, but is no settings file.
    const bool isFile = !QFileInfo(path).isDir();
    const QByteArray data =
        isFile && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Tested after readAll, so that a read that fails partway is reported like a failed open, not
    // parsed as a short file.
    if (!isFile || file.error() != QFileDevice::NoError)
        return {path, std::nullopt,
                QStringLiteral("it cannot be read: ") +
                    (isFile ? file.errorString() : QStringLiteral("it is a folder"))};
    return parse(path, data);
}

SettingsFile SettingsFile::parse(const QString& path, const QByteArray& data)
{
    std::optional<Settings> settings = Settings::parse(data);
    if (!settings)
        return {path, std::nullopt,
                QStringLiteral("it holds fewer than three lines: the source queue, target queue 1 "
                               "and target queue 2")};
    return {path, std::move(settings), {}};
}

SettingsFile SettingsFile::find(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(Settings::kFileName));
        // A folder of this name exists too, so it ends the search and read reports it.
        if (QFileInfo::exists(path))
            return read(path);
    }
    return {};
}

} // namespace files
