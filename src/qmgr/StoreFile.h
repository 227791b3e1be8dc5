// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "platform/FileIdentity.h"

#include <chrono>
#include <optional>
#include <string>

namespace qmgr {

// The file of a store as the operating system sees it: made ready before SQLite opens it, so
// that it opens for reading and writing, and watched afterwards for being deleted or replaced.
// Its StoreErrors say in the operator's words why the store cannot be used.
class StoreFile {
public:
    enum class Folder { MustExist, Create };

    // Makes sure the store at path can be opened for reading and writing before SQLite opens it:
    // SQLite would fall back to read-only, and make side files that stay read-only after the
    // store's mode is mended. The file is made when it does not exist, owner read-write (0600);
    // with Folder::Create its folder too, owner-only (0700). Throws StoreError.
    StoreFile(std::string path, Folder folder);

    const std::string& path() const { return m_path; }
    // The file's permission bits, which its side files take too (SQLite gives its -wal and -shm
    // files the mode of the database file).
    unsigned mode() const { return m_mode; }

    // Notes the file now at the path as the one the store holds open.
    void noteOpened();

    // How often replaced() looks at the path. The relay connects twice a tick and makes a few
    // calls per message: a stat on each would add syscalls to every message relayed, while one a
    // second costs nothing measurable and still notices within a second.
    static constexpr std::chrono::milliseconds kCheckInterval{1000};
    // True when the file at the path is no longer the one the store holds open (its device and
    // inode differ, or it is gone): it was deleted or replaced, and what is put there now never
    // reaches this store. Looks once per kCheckInterval at most, false in between. Never true on
    // Windows, where an open file cannot be deleted.
    bool replaced();

    // Throws StoreError with code, its text saying why the store cannot be used: from code and
    // systemErrno, or with detail where they say nothing more specific.
    [[noreturn]] void refuse(int code, int systemErrno, const std::string& detail) const;
    // Why a write with that SQLite (extended) code and system error number failed, when it is
    // for a cause that lasts until the operator acts (no space left, the store read-only); else
    // empty.
    std::string lastingProblem(int code, int systemErrno) const;

private:
    std::string m_path;
    unsigned m_mode = 0;
    std::optional<platform::FileIdentity> m_opened;
    std::chrono::steady_clock::time_point m_checkedAt;
};

} // namespace qmgr
