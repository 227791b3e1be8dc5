#include "files/DefaultPaths.h"

#include <QDir>
#include <QFileInfo>

namespace files {

namespace {

#ifndef Q_OS_WIN
// Creates the folder and each missing folder above it readable by the owner only, as the XDG
// base directory rules ask; folders that exist are left as their owners set them.
void makeOwnerOnlyPath(const QString& folder)
{
    if (QDir(folder).exists())
        return;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder)
        makeOwnerOnlyPath(parent);
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// $XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed; a relative XDG_STATE_HOME is ignored
// as the XDG base directory rules ask.
QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = QDir(QDir::cleanPath(base)).filePath(QStringLiteral("twinfeed"));
    makeOwnerOnlyPath(folder);
    return folder;
}
#endif

} // namespace

QString defaultLogPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\TMP\\twinfeed.log");
#else
    return QDir(stateFolder()).filePath(QStringLiteral("twinfeed.log"));
#endif
}

QString defaultLogCopyPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\TMP\\twinfeed_old.log");
#else
    return QDir(stateFolder()).filePath(QStringLiteral("twinfeed_old.log"));
#endif
}

} // namespace files
