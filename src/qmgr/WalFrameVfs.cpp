// SPDX-License-Identifier: Apache-2.0
#include "qmgr/WalFrameVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace qmgr {

namespace {

constexpr int kFrameHeaderBytes = 24;
// The most that a run of frames holds before it is written: a transaction of many pages (a large
// message, a queue's clearing) is written in steps of this size. SQLite's Unix VFS writes no more
// than 128 KiB less a byte with one call (and calls a shorter write a full disk).
constexpr int kRunBytes = 1 << 16;

// A WAL file: the platform VFS's file (placed right after it), a frame header held back until its
// page follows, and the frames (header and page, joined) that follow each other in the file,
// held back until the transaction's last frame or any other use of the file.
struct WalFile {
    sqlite3_file base; // first: what SQLite holds
    sqlite3_file* real = nullptr;
    sqlite3_int64 heldAt = -1; // the held header's offset; -1: none
    unsigned char header[kFrameHeaderBytes] = {};
    sqlite3_int64 lastReadAt = -1; // the offset of the last read, if no write came after it
    sqlite3_int64 runAt = -1;      // the run's offset; -1: none
    unsigned char* run = nullptr;
    int runBytes = 0;
    int runCapacity = 0;
};

sqlite3_vfs* g_platform = nullptr;
// Plain data that outlives every connection of the process, also those that static objects close
// after the registration has ended.
sqlite3_vfs g_vfs{};
char g_name[64] = {};

WalFile* wal(sqlite3_file* file)
{
    return reinterpret_cast<WalFile*>(file);
}

const sqlite3_io_methods* real(WalFile* file)
{
    return file->real->pMethods;
}

int writeRun(WalFile* file)
{
    if (file->runAt < 0)
        return SQLITE_OK;
    const sqlite3_int64 at = file->runAt;
    file->runAt = -1;
    return real(file)->xWrite(file->real, file->run, file->runBytes, at);
}

// Writes what is held: the run, then the header that waits for its page.
int writeHeld(WalFile* file)
{
    if (int rc = writeRun(file); rc != SQLITE_OK) {
        file->heldAt = -1;
        return rc;
    }
    if (file->heldAt < 0)
        return SQLITE_OK;
    const sqlite3_int64 at = file->heldAt;
    file->heldAt = -1;
    return real(file)->xWrite(file->real, file->header, kFrameHeaderBytes, at);
}

// Whether the frame header is a commit's: its second field, the database's size in pages after
// the commit, is 0 in every other frame.
bool endsCommit(const unsigned char* header)
{
    return (header[4] | header[5] | header[6] | header[7]) != 0;
}

// Adds the held header and its page to the run, which a commit's frame ends. False when the run
// cannot hold them (no memory): nothing is held then.
bool addToRun(WalFile* file, const void* page, int amount, int& rc)
{
    const sqlite3_int64 at = file->heldAt;
    if (file->runAt >= 0 && (at != file->runAt + file->runBytes ||
                             file->runBytes + kFrameHeaderBytes + amount > kRunBytes)) {
        if ((rc = writeRun(file)) != SQLITE_OK) {
            file->heldAt = -1;
            return true;
        }
    }
    const int start = file->runAt >= 0 ? file->runBytes : 0;
    const int needed = start + kFrameHeaderBytes + amount;
    if (needed > file->runCapacity) {
        const int capacity = std::max(needed, 2 * file->runCapacity);
        auto* grown = static_cast<unsigned char*>(sqlite3_realloc(file->run, capacity));
        if (!grown) {
            rc = writeRun(file);
            return false;
        }
        file->run = grown;
        file->runCapacity = capacity;
    }
    std::memcpy(file->run + start, file->header, kFrameHeaderBytes);
    std::memcpy(file->run + start + kFrameHeaderBytes, page, static_cast<std::size_t>(amount));
    file->runAt = start == 0 ? at : file->runAt;
    file->runBytes = needed;
    file->heldAt = -1;
    rc = endsCommit(file->header) ? writeRun(file) : SQLITE_OK;
    return true;
}

int walClose(sqlite3_file* file)
{
    WalFile* self = wal(file);
    int written = writeHeld(self);
    int closed = real(self)->xClose(self->real);
    sqlite3_free(self->run);
    return written != SQLITE_OK ? written : closed;
}

int walRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    WalFile* self = wal(file);
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    self->lastReadAt = offset;
    return real(self)->xRead(self->real, buffer, amount, offset);
}

// A frame's header is held back; the page after it joins it in the run. A header written over
// the frame just read (SQLite mending a frame's checksums) is written at once, as nothing follows
// it.
int walWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    WalFile* self = wal(file);
    const bool justRead = offset == self->lastReadAt;
    self->lastReadAt = -1;
    if (self->heldAt >= 0 && offset == self->heldAt + kFrameHeaderBytes) {
        int rc = SQLITE_OK;
        if (addToRun(self, data, amount, rc))
            return rc;
        if (rc != SQLITE_OK)
            return rc;
    }
    if (amount == kFrameHeaderBytes && !justRead) {
        // The next frame of the run keeps it held.
        const bool next =
            self->heldAt < 0 && self->runAt >= 0 && offset == self->runAt + self->runBytes;
        if (int rc = next ? SQLITE_OK : writeHeld(self); rc != SQLITE_OK)
            return rc;
        std::memcpy(self->header, data, kFrameHeaderBytes);
        self->heldAt = offset;
        return SQLITE_OK;
    }
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    return real(self)->xWrite(self->real, data, amount, offset);
}

int walTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    WalFile* self = wal(file);
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    return real(self)->xTruncate(self->real, size);
}

int walSync(sqlite3_file* file, int flags)
{
    WalFile* self = wal(file);
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    return real(self)->xSync(self->real, flags);
}

int walFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    WalFile* self = wal(file);
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    return real(self)->xFileSize(self->real, size);
}

int walLock(sqlite3_file* file, int level)
{
    return real(wal(file))->xLock(wal(file)->real, level);
}

int walUnlock(sqlite3_file* file, int level)
{
    return real(wal(file))->xUnlock(wal(file)->real, level);
}

int walCheckReservedLock(sqlite3_file* file, int* reserved)
{
    return real(wal(file))->xCheckReservedLock(wal(file)->real, reserved);
}

int walFileControl(sqlite3_file* file, int op, void* argument)
{
    WalFile* self = wal(file);
    if (int rc = writeHeld(self); rc != SQLITE_OK)
        return rc;
    return real(self)->xFileControl(self->real, op, argument);
}

int walSectorSize(sqlite3_file* file)
{
    return real(wal(file))->xSectorSize(wal(file)->real);
}

int walDeviceCharacteristics(sqlite3_file* file)
{
    return real(wal(file))->xDeviceCharacteristics(wal(file)->real);
}

const sqlite3_io_methods kWalMethods = {
    1, // no shared memory nor memory mapping: SQLite uses neither on a WAL file
    walClose,
    walRead,
    walWrite,
    walTruncate,
    walSync,
    walFileSize,
    walLock,
    walUnlock,
    walCheckReservedLock,
    walFileControl,
    walSectorSize,
    walDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Files but the WAL are the platform VFS's own, opened in the space SQLite gives.
int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    if (!(flags & SQLITE_OPEN_WAL))
        return g_platform->xOpen(g_platform, name, file, flags, outFlags);
    auto* self = new (file) WalFile;
    self->base.pMethods = nullptr;
    self->real = reinterpret_cast<sqlite3_file*>(self + 1);
    const int rc = g_platform->xOpen(g_platform, name, self->real, flags, outFlags);
    if (rc == SQLITE_OK)
        self->base.pMethods = &kWalMethods;
    return rc;
}

// The VFS's entry in SQLite's list, there while this code is loaded: as a part of an MQI library
// that a program unloads, it must leave nothing of its own in the list. Its name is its address,
// as each copy of this code in a process (a program's own, an MQI library's) has its own VFS.
class Registration {
public:
    Registration()
    {
        if (sqlite3_initialize() != SQLITE_OK || !(g_platform = sqlite3_vfs_find(nullptr)))
            return;
        std::snprintf(g_name, sizeof g_name, "twinfeed-wal-frames-%p", static_cast<void*>(&g_vfs));
        g_vfs = *g_platform;
        g_vfs.szOsFile = static_cast<int>(sizeof(WalFile)) + g_platform->szOsFile;
        g_vfs.zName = g_name;
        g_vfs.pNext = nullptr;
        g_vfs.xOpen = openFile;
        // Called with this VFS, they ask the platform's, whose own data they may use.
        g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            return g_platform->xDelete(g_platform, name, syncDir);
        };
        g_vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* result) {
            return g_platform->xAccess(g_platform, name, flags, result);
        };
        g_vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            return g_platform->xFullPathname(g_platform, name, size, out);
        };
        m_registered = sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK;
    }
    // Connections still open keep using the VFS: only its entry in the list goes.
    ~Registration()
    {
        if (m_registered)
            sqlite3_vfs_unregister(&g_vfs);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    const char* name() const { return m_registered ? g_name : nullptr; }

private:
    bool m_registered = false;
};

} // namespace

const char* walFrameVfs()
{
    static const Registration registration;
    return registration.name();
}

} // namespace qmgr
