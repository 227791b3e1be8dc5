// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Statement.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qmgr {

class LockFile;
class StoreConnection;

// The catalog of a store: the queue manager's state and the queues' ids, which MQCONN, MQOPEN,
// MQCLOSE and MQDISC check. Kept in memory and read again only after a change by any process: the
// LockFile's change counter tells, at the cost of reading one shared word instead of a
// transaction; where the counter cannot be shared, SQLite's data_version does.
class StoreCatalog {
public:
    struct Status {
        bool stopped = false;
        std::int64_t epoch = 0; // counts the stops: a connection made before a stop is broken
        mq::MQLONG maxUncommittedMsgs = 0; // MaxUncommittedMsgs: the most a unit of work holds
        std::string deadLetterQName;       // empty for none
        std::string identifier;            // the queue manager's, made once for the store
        bool operator==(const Status&) const = default;
    };

    StoreCatalog(StoreConnection& connection, LockFile& lockFile);

    Status status();
    // MQRC_CONNECTION_BROKEN when the queue manager is stopped, or has been since epoch.
    mq::MQLONG checkRunning(std::int64_t epoch);
    // The id of the queue of that name, if it is defined.
    std::optional<std::int64_t> queueId(std::string_view name);

    // As checkRunning, inside a transaction: from the store itself, as a write must see a stop.
    mq::MQLONG checkRunningNow(std::int64_t epoch);
    // The next call reads the catalog again: a queue of a kept id was found gone.
    void invalidate() { m_read = false; }

    // Around a change of definitions or state, its commit included, so that every process sees
    // it, also when this one is killed between its commit and its count.
    class Change {
    public:
        explicit Change(StoreCatalog& catalog);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        StoreCatalog& m_catalog;
    };

    // Inside a write transaction, each a change (see Change). While stopped, MQCONN fails and
    // calls on existing connections break.
    void setStopped(bool stopped);
    void setMaxUncommittedMsgs(mq::MQLONG limit);
    void setDeadLetterQName(std::string_view name);

private:
    // Reads the state and the queues' ids again when some process changed them.
    void refresh();
    Status readStatus();

    StoreConnection& m_connection;
    LockFile& m_lockFile;
    Statement m_selectStatus;
    Statement m_updateStopped;
    Statement m_updateMaxUncommittedMsgs;
    Statement m_updateDeadLetterQName;
    Statement m_selectQueueIds;

    bool m_read = false;
    std::uint64_t m_changes = 0; // the LockFile's count when it was read
    std::int64_t m_version = -1; // else the data_version when it was read
    Status m_status;
    std::map<std::string, std::int64_t, std::less<>> m_queueIds;
};

} // namespace qmgr
