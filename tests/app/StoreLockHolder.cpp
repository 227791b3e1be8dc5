// SPDX-License-Identifier: Apache-2.0
// store_lock_holder STORE: begins an immediate transaction on the store, which takes its write
// lock, says "holding" on standard output and stops itself (SIGSTOP), the lock still held: a
// process of the queue manager's stopped at the worst moment. Killed, it releases the lock, and
// the store rolls its transaction back.

#include <sqlite3.h>

#include <cstdio>

#ifdef _WIN32
#include <chrono>
#include <thread>
#else
#include <csignal>
#endif

int main(int argc, char** argv)
{
    sqlite3* db = nullptr;
    if (argc != 2 || sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "store_lock_holder: %s\n", db ? sqlite3_errmsg(db) : "no store");
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
#ifdef _WIN32
    // Windows stops no process: one that holds the lock and waits is the same to the store.
    std::this_thread::sleep_for(std::chrono::hours(1));
#else
    std::raise(SIGSTOP);
#endif
    sqlite3_close(db);
    return 0;
}
