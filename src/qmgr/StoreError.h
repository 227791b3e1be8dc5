// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <stdexcept>
#include <string>

namespace qmgr {

// An SQLite failure inside the store. It never leaves the queue manager: the MQI boundary turns
// it into a reason code (reasonForCurrentException).
class StoreError : public std::runtime_error {
public:
    // extendedCode is SQLite's extended result code (SQLITE_IOERR_WRITE, SQLITE_BUSY_SNAPSHOT, ...)
    // or a primary one where there is nothing more to say; systemErrno the operating system's
    // error number that SQLite last recorded on the connection (sqlite3_system_errno), or 0.
    StoreError(int extendedCode, const std::string& what, int systemErrno = 0)
        : std::runtime_error(what), m_extendedCode(extendedCode), m_systemErrno(systemErrno)
    {
    }

    // The primary result code (SQLITE_IOERR, SQLITE_BUSY, ...), which decides the reason code.
    int code() const { return m_extendedCode & 0xff; }
    int extendedCode() const { return m_extendedCode; }
    int systemErrno() const { return m_systemErrno; }

private:
    int m_extendedCode = 0;
    int m_systemErrno = 0;
};

} // namespace qmgr
