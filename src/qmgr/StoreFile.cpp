// The store file's checks before SQLite opens it, their texts for the operator, and the file's
// identity, by which a store notices that its file was deleted or replaced.

#include "qmgr/StoreFile.h"

#include "qmgr/StoreError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qmgr {

namespace {

namespace fs = std::filesystem;

// Why the store at path cannot be used, for the operator.
std::string describe(const std::string& path, int code, int systemErrno, const std::string& detail)
{
    if (systemErrno == ENOSPC || (code & 0xff) == SQLITE_FULL)
        return "no space left for the store " + path;
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM: return "the store " + path + " is read-only";
    case SQLITE_NOTADB: return path + " is not a store";
    case SQLITE_CORRUPT: return "the store " + path + " is damaged";
    default: return "the store " + path + " cannot be opened: " + detail;
    }
}

[[noreturn]] void refuse(const std::string& path, int code, int systemErrno,
                         const std::string& detail = {})
{
    throw StoreError(code, describe(path, code, systemErrno, detail));
}

void prepareFolder(const std::string& path, const fs::path& folder, StoreFile::Folder creation)
{
    std::error_code error;
    if (folder.empty() || fs::exists(folder, error))
        return;
    if (creation != StoreFile::Folder::Create)
        throw StoreError(SQLITE_CANTOPEN, "the folder of the store " + path + " is missing");
    fs::create_directories(folder, error);
    if (error)
        refuse(path, SQLITE_CANTOPEN, error.value(), error.message());
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

// The store file in its folder, made when it does not exist and found usable for reading and
// writing, side files included. Returns its mode.
unsigned prepareFile(const std::string& path, const fs::path& folder)
{
#ifdef _WIN32
    (void)folder;
    fs::path file(path);
    std::error_code error;
    if (fs::is_directory(file, error))
        refuse(path, SQLITE_NOTADB, 0);
    // SQLite opens the store without creating it: an empty file is a new store.
    if (!std::ofstream(file, std::ios::binary | std::ios::app))
        refuse(path, SQLITE_CANTOPEN, 0, "it cannot be made or written");
    return 0600;
#else
    auto failed = [&](int code) {
        int number = errno;
        if (number == EACCES || number == EPERM || number == EROFS)
            refuse(path, SQLITE_READONLY, number);
        if (number == ENOENT)
            throw StoreError(SQLITE_CANTOPEN, "the folder of the store " + path + " is missing");
        if (number == EISDIR)
            refuse(path, SQLITE_NOTADB, number);
        refuse(path, code, number, std::strerror(number));
    };
    // SQLite makes its side files beside the store.
    std::string folderName = folder.empty() ? "." : folder.string();
    if (::faccessat(AT_FDCWD, folderName.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS))
        throw StoreError(SQLITE_READONLY, "the folder of the store " + path + " is read-only");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        failed(SQLITE_CANTOPEN);
    struct stat status = {};
    int statted = ::fstat(fd, &status);
    ::close(fd);
    if (statted != 0)
        failed(SQLITE_CANTOPEN);
    if (!S_ISREG(status.st_mode))
        refuse(path, SQLITE_NOTADB, 0);
    // Side files left read-only (by an earlier read-only open, say) would make SQLite open the
    // store read-only.
    for (const char* suffix : {"-wal", "-shm"}) {
        int side = ::open((path + suffix).c_str(), O_RDWR | O_CLOEXEC);
        if (side >= 0)
            ::close(side);
        else if (errno == EACCES || errno == EPERM || errno == EROFS)
            throw StoreError(SQLITE_READONLY,
                             "the side file " + path + suffix + " of the store is read-only");
        else if (errno != ENOENT)
            failed(SQLITE_CANTOPEN);
    }
    return status.st_mode & 0777;
#endif
}

} // namespace

StoreFile::StoreFile(std::string path, Folder folder) : m_path(std::move(path))
{
    fs::path parent = fs::path(m_path).parent_path();
    prepareFolder(m_path, parent, folder);
    m_mode = prepareFile(m_path, parent);
}

std::optional<StoreFile::Identity> StoreFile::identity(const std::string& path)
{
#ifdef _WIN32
    (void)path; // an open file cannot be deleted or replaced there
    return std::nullopt;
#else
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return Identity{static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
#endif
}

void StoreFile::noteOpened()
{
    m_opened = identity(m_path);
    m_checkedAt = std::chrono::steady_clock::now();
}

bool StoreFile::replaced()
{
    auto now = std::chrono::steady_clock::now();
    if (now - m_checkedAt < kCheckInterval)
        return false;
    m_checkedAt = now;
    return identity(m_path) != m_opened;
}

void StoreFile::refuse(int code, int systemErrno, const std::string& detail) const
{
    qmgr::refuse(m_path, code, systemErrno, detail);
}

} // namespace qmgr
