// SPDX-License-Identifier: Apache-2.0
#include "files/DefaultPaths.h"

#include "platform/DefaultFolders.h"

#include <QDir>
#include <QFileInfo>

namespace files {

namespace {

// Turns the platform's folders into the QString paths the program starts with. QFileInfo converts
// the filesystem path, which gives forward slashes, so toNativeSeparators must come last to
// restore Windows' backslashes.
QString inLogFolder(const char* name)
{
    return QDir::toNativeSeparators(QFileInfo(platform::logFolder() / name).filePath());
}

} // namespace

QString defaultLogPath()
{
    return inLogFolder("twinfeed.log");
}

QString defaultLogCopyPath()
{
    return inLogFolder("twinfeed_old.log");
}

QString userSettingsFolder()
{
    return QDir::toNativeSeparators(QFileInfo(platform::configFolder()).filePath());
}

} // namespace files
