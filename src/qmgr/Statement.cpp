// SPDX-License-Identifier: Apache-2.0
#include "qmgr/Statement.h"

#include "qmgr/StoreError.h"

#include <sqlite3.h>

namespace qmgr {

void check(sqlite3* db, int code)
{
    // ROW and DONE are the successes of sqlite3_step, so step() can pass its result through here
    // unchanged.
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE)
        return;
    if (!db)
        throw StoreError(code, sqlite3_errstr(code));
    // The connection's record of its last failure says more, when it is of this one.
    int extended = sqlite3_extended_errcode(db);
    // The low byte of an extended code is its primary code: 266 (a read error) gives 10,
    // SQLITE_IOERR. If the primary codes differ, the record is of another failure and the given
    // code is kept.
    if ((extended & 0xff) != (code & 0xff))
        extended = code;
    throw StoreError(extended, sqlite3_errmsg(db), sqlite3_system_errno(db));
}

Statement::Statement(sqlite3* db, std::string_view sql)
{
    // The length is passed, so the SQL needs no terminating NUL. On failure SQLite sets the
    // statement to null, so a throw here leaks nothing.
    check(db, sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                 SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr));
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Use::~Use()
{
    // Null after a move: the Use moved to does the reset.
    if (!m_statement)
        return;
    // The result is ignored because reset repeats the failure of the last step, which step() has
    // already thrown.
    sqlite3_reset(m_statement);
    // Reset keeps the bindings, and a blob's binding points into the caller's data.
    sqlite3_clear_bindings(m_statement);
}

void Statement::Use::bind(int index, std::int64_t value)
{
    check(sqlite3_db_handle(m_statement), sqlite3_bind_int64(m_statement, index, value));
}

void Statement::Use::bind(int index, std::string_view text)
{
    // SQLite copies the text, so unlike a blob it may be gone before the first step.
    check(sqlite3_db_handle(m_statement),
          sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
}

void Statement::Use::bind(int index, Blob blob)
{
    // A zero-length message is an empty blob, not NULL. The data must outlive the use.
    static const char empty = 0;
    check(sqlite3_db_handle(m_statement),
          sqlite3_bind_blob64(m_statement, index, blob.size ? blob.data : &empty, blob.size,
                              SQLITE_STATIC));
}

void Statement::Use::bind(int index, std::nullptr_t)
{
    check(sqlite3_db_handle(m_statement), sqlite3_bind_null(m_statement, index));
}

bool Statement::Use::step()
{
    int code = sqlite3_step(m_statement);
    check(sqlite3_db_handle(m_statement), code);
    return code == SQLITE_ROW;
}

void Statement::Use::run()
{
    while (step()) {
    }
}

std::int64_t Statement::Use::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

const void* Statement::Use::blob(int column) const
{
    // The pointer holds only until the next step or the end of this Use, and is null for a
    // zero-length blob.
    return sqlite3_column_blob(m_statement, column);
}

int Statement::Use::blobSize(int column) const
{
    return sqlite3_column_bytes(m_statement, column);
}

} // namespace qmgr
