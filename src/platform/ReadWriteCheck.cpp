// SPDX-License-Identifier: Apache-2.0
#include "platform/ReadWriteCheck.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32

ReadWriteCheck checkReadWrite(const std::string& path, IfMissing ifMissing)
{
    // Windows refuses a folder with "access denied", which would read as a read-only file.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {EISDIR};
    int flags = _O_RDWR | _O_BINARY | (ifMissing == IfMissing::Create ? _O_CREAT : 0);
    int fd = -1;
    if (errno_t error = _sopen_s(&fd, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE))
        return {error};
    struct _stat64 status = {};
    int statted = _fstat64(fd, &status);
    int error = errno;
    _close(fd);
    if (statted != 0)
        return {error};
    return {0, (status.st_mode & _S_IFMT) == _S_IFREG, 0600};
}

bool mayCreateFilesIn(const std::string&)
{
    // A folder's read-only attribute says nothing of the right to make files in it.
    return true;
}

#else

ReadWriteCheck checkReadWrite(const std::string& path, IfMissing ifMissing)
{
    int fd = -1;
    if (ifMissing == IfMissing::Fail) {
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    } else {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST) // not there a moment ago: a link to no file
                return {ELOOP};
        }
    }
    if (fd < 0)
        return {errno};
    struct stat status = {};
    int statted = ::fstat(fd, &status);
    int error = errno;
    ::close(fd);
    if (statted != 0)
        return {error};
    return {0, S_ISREG(status.st_mode), static_cast<unsigned>(status.st_mode & 0777)};
}

bool mayCreateFilesIn(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0 ||
           (errno != EACCES && errno != EROFS);
}

#endif

} // namespace platform
