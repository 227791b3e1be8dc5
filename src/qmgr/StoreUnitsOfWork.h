#pragma once

#include "qmgr/ByteLock.h"
#include "qmgr/Statement.h"

#include <cstdint>
#include <vector>

namespace qmgr {

class LockFile;
class StoreConnection;
class UnitOfWork;

// The units of work that hold messages in a store, with their SQL: each has a row of its own
// from its first write to the store until its commit or backout, and its owner holds the row's
// byte of the LockFile all that time. The row and the lock begin in the same write transaction,
// so every process that sees the row finds the byte locked while the owner lives; a process that
// can lock the byte knows that the owner is gone (killed, or ended without MQDISC), and backs
// the unit of work out (StoreMessages). Probing a live owner's byte costs one system call.
class StoreUnitsOfWork {
public:
    StoreUnitsOfWork(StoreConnection& connection, LockFile& lockFile);

    // Inside a write transaction: gives work its row and its lock, unless it has them.
    void enter(UnitOfWork& work);
    // After the write transaction that may have entered work: keeps the entry when the
    // transaction committed, else forgets it (the row is gone with the rollback).
    void entered(UnitOfWork& work, bool committed);
    // Inside a write transaction: removes the row of the unit of work of that id.
    void remove(std::int64_t id);

    // Inside a transaction: whether a unit of work in the store has lost its owner. Those found
    // stay locked by this process, in abandoned(), until releaseAbandoned().
    bool foundAbandoned();
    const std::vector<std::int64_t>& abandoned() const { return m_abandonedIds; }
    void releaseAbandoned();

    // Inside a transaction: the ids of every unit of work in the store.
    std::vector<std::int64_t> all();

    // In a process made by fork(): the inherited locks are left to the parent.
    void leaveAfterFork();

private:
    StoreConnection& m_connection;
    LockFile& m_lockFile;
    Statement m_insert;
    Statement m_delete;
    Statement m_select;
    std::vector<std::int64_t> m_abandonedIds;
    std::vector<ByteLock> m_abandonedLocks;
};

} // namespace qmgr
