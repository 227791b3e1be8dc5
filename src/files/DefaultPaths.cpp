#include "files/DefaultPaths.h"

#include <QDir>

namespace files {

namespace {

#ifndef Q_OS_WIN
// $XDG_STATE_HOME/twinfeed, else ~/.local/state/twinfeed; a relative XDG_STATE_HOME is ignored
// as the XDG base directory rules ask. The folder is made owner-only when this creates it; one
// that already exists is left as its owner set it.
QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = QDir(base).filePath(QStringLiteral("twinfeed"));
    if (!QDir(folder).exists() && QDir().mkpath(base))
        QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
