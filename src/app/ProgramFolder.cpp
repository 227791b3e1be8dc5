/*
 * Asks the system for the running executable's path, through GetModuleFileNameW on Windows and the
 * /proc/self/exe link elsewhere, and drops the file name.
 */
#include "app/ProgramFolder.h"

#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#endif

namespace app {

QString programFolder()
{
#ifdef _WIN32
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
#endif
}

} // namespace app
