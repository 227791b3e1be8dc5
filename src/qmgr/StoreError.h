#pragma once

#include <stdexcept>
#include <string>

namespace qmgr {

// An SQLite failure inside the store. It never leaves the queue manager: the MQI boundary turns
// it into a reason code (reasonFor).
class StoreError : public std::runtime_error {
public:
    StoreError(int sqliteCode, const std::string& what)
        : std::runtime_error(what), m_sqliteCode(sqliteCode)
    {
    }

    int sqliteCode() const { return m_sqliteCode; }

private:
    int m_sqliteCode = 0;
};

} // namespace qmgr
