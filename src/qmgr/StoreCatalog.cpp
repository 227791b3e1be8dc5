// SPDX-License-Identifier: Apache-2.0
// The catalog's SQL, and the rule by which its copy in memory is read again.

#include "qmgr/StoreCatalog.h"

#include "qmgr/LockFile.h"
#include "qmgr/StoreConnection.h"
#include "qmgr/Transaction.h"

namespace qmgr {

using namespace mq;

StoreCatalog::StoreCatalog(StoreConnection& connection, LockFile& lockFile)
    : m_connection(connection), m_lockFile(lockFile),
      m_selectStatus(connection.handle(),
                     "SELECT stopped, epoch, max_uncommitted_msgs, dead_letter_q, identifier "
                     "FROM queue_manager WHERE id = 1"),
      m_updateStopped(connection.handle(), "UPDATE queue_manager SET stopped = ?1, "
                                           "epoch = epoch + ?1 WHERE id = 1"),
      m_updateMaxUncommittedMsgs(connection.handle(),
                                 "UPDATE queue_manager SET max_uncommitted_msgs = ?1 WHERE id = 1"),
      m_updateDeadLetterQName(connection.handle(),
                              "UPDATE queue_manager SET dead_letter_q = ?1 WHERE id = 1"),
      m_selectQueueIds(connection.handle(), "SELECT name, id FROM queues")
{
}

void StoreCatalog::refresh()
{
    // The count is read before the catalog: a change counted meanwhile reads it again next time.
    std::optional<std::uint64_t> changes = m_lockFile.changes();
    if (changes) {
        if (m_read && *changes == m_changes)
            return;
        if (*changes & 1) // odd: left so by a killed process, or a change in progress
            changes = m_lockFile.settle().value_or(*changes);
    } else if (std::int64_t version = m_connection.dataVersion(); m_read && version == m_version) {
        return;
    } else {
        m_version = version;
    }
    Transaction read(m_connection, Transaction::Kind::Read);
    m_status = readStatus();
    m_queueIds.clear();
    auto row = m_selectQueueIds.use();
    while (row.step())
        m_queueIds.emplace(std::string(static_cast<const char*>(row.blob(0)), row.blobSize(0)),
                           row.integer(1));
    // Read during a change, it may miss that change: it is read again on the next call.
    m_read = !changes || !(*changes & 1);
    m_changes = changes.value_or(0);
    read.commit();
}

StoreCatalog::Status StoreCatalog::readStatus()
{
    auto row = m_selectStatus.use();
    row.step();
    auto text = [&](int column) {
        return std::string(static_cast<const char*>(row.blob(column)), row.blobSize(column));
    };
    return {row.integer(0) != 0, row.integer(1), static_cast<MQLONG>(row.integer(2)), text(3),
            text(4)};
}

StoreCatalog::Status StoreCatalog::status()
{
    refresh();
    return m_status;
}

MQLONG StoreCatalog::checkRunning(std::int64_t epoch)
{
    Status now = status();
    return now.stopped || now.epoch != epoch ? MQRC_CONNECTION_BROKEN : MQRC_NONE;
}

MQLONG StoreCatalog::checkRunningNow(std::int64_t epoch)
{
    Status now = readStatus();
    // A change the count missed (made by a process that could not map it) shows here.
    if (now != m_status)
        m_read = false;
    return now.stopped || now.epoch != epoch ? MQRC_CONNECTION_BROKEN : MQRC_NONE;
}

std::optional<std::int64_t> StoreCatalog::queueId(std::string_view name)
{
    refresh();
    auto found = m_queueIds.find(name);
    if (found == m_queueIds.end())
        return std::nullopt;
    return found->second;
}

StoreCatalog::Change::Change(StoreCatalog& catalog) : m_catalog(catalog)
{
    m_catalog.m_lockFile.beginChange();
}

StoreCatalog::Change::~Change()
{
    m_catalog.m_lockFile.endChange();
    m_catalog.m_read = false; // data_version does not count this connection's commits
}

void StoreCatalog::setStopped(bool stopped)
{
    m_updateStopped.use(std::int64_t{stopped}).run();
}

void StoreCatalog::setMaxUncommittedMsgs(MQLONG limit)
{
    m_updateMaxUncommittedMsgs.use(std::int64_t{limit}).run();
}

void StoreCatalog::setDeadLetterQName(std::string_view name)
{
    m_updateDeadLetterQName.use(name).run();
}

} // namespace qmgr
