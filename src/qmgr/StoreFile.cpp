// SPDX-License-Identifier: Apache-2.0
// The store file's checks before SQLite opens it, their texts for the operator, and the file's
// identity, by which a store notices that its file was deleted or replaced.

#include "qmgr/StoreFile.h"

#include "platform/FileIdentity.h"
#include "platform/ReadWriteCheck.h"
#include "qmgr/StoreError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>

namespace qmgr {

namespace {

namespace fs = std::filesystem;

bool noSpace(int code, int systemErrno)
{
    return systemErrno == ENOSPC || (code & 0xff) == SQLITE_FULL;
}

std::string noSpaceText(const std::string& path)
{
    return "no space left on device for the store " + path;
}

std::string readOnlyText(const std::string& path)
{
    return "the store " + path + " is read-only";
}

// Why the store at path cannot be used, for the operator.
std::string describe(const std::string& path, int code, int systemErrno, const std::string& detail)
{
    if (noSpace(code, systemErrno))
        return noSpaceText(path);
    switch (code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM: return readOnlyText(path);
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
    auto refuseFor = [&](int number) {
        if (number == EACCES || number == EPERM || number == EROFS)
            refuse(path, SQLITE_READONLY, number);
        if (number == ENOENT)
            throw StoreError(SQLITE_CANTOPEN, "the folder of the store " + path + " is missing");
        if (number == EISDIR)
            refuse(path, SQLITE_NOTADB, number);
        if (number == ELOOP)
            throw StoreError(SQLITE_CANTOPEN,
                             "the store " + path + " is a symbolic link to no file");
        refuse(path, SQLITE_CANTOPEN, number, std::strerror(number));
    };
    // SQLite makes its side files beside the store.
    if (!platform::mayCreateFilesIn(folder.empty() ? "." : folder.string()))
        throw StoreError(SQLITE_READONLY, "the folder of the store " + path + " is read-only");
    platform::ReadWriteCheck store = platform::checkReadWrite(path, platform::IfMissing::Create);
    if (store.error)
        refuseFor(store.error);
    if (!store.regular)
        refuse(path, SQLITE_NOTADB, 0);
    // Side files left read-only (by an earlier read-only open, say) would make SQLite open the
    // store read-only.
    for (const char* suffix : {"-wal", "-shm"}) {
        int error = platform::checkReadWrite(path + suffix, platform::IfMissing::Fail).error;
        if (error == EACCES || error == EPERM || error == EROFS)
            throw StoreError(SQLITE_READONLY,
                             "the side file " + path + suffix + " of the store is read-only");
        if (error == ELOOP)
            throw StoreError(SQLITE_CANTOPEN,
                             "the side file " + path + suffix + " of the store is a symbolic link");
        if (error && error != ENOENT)
            refuseFor(error);
    }
    return store.mode;
}

} // namespace

StoreFile::StoreFile(std::string path, Folder folder) : m_path(std::move(path))
{
    fs::path parent = fs::path(m_path).parent_path();
    prepareFolder(m_path, parent, folder);
    m_mode = prepareFile(m_path, parent);
}

void StoreFile::noteOpened()
{
    m_opened = platform::FileIdentity::ofPath(m_path.c_str());
    m_checkedAt = std::chrono::steady_clock::now();
}

bool StoreFile::replaced()
{
    auto now = std::chrono::steady_clock::now();
    if (now - m_checkedAt < kCheckInterval)
        return false;
    m_checkedAt = now;
    return platform::FileIdentity::ofPath(m_path.c_str()) != m_opened;
}

void StoreFile::refuse(int code, int systemErrno, const std::string& detail) const
{
    qmgr::refuse(m_path, code, systemErrno, detail);
}

std::string StoreFile::lastingProblem(int code, int systemErrno) const
{
    if (noSpace(code, systemErrno))
        return noSpaceText(m_path);
    // A store file deleted or moved under SQLite makes its writes read-only too: replaced() tells.
    if (code == SQLITE_READONLY_DBMOVED)
        return {};
    if ((code & 0xff) == SQLITE_READONLY || systemErrno == EROFS)
        return readOnlyText(m_path);
    return {};
}

} // namespace qmgr
