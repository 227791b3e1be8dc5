// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Reasons.h"
#include "qmgr/StoreError.h"

namespace qmgr {

class StoreConnection;

// A transaction on a store's connection, rolled back when it ends without commit().
//
// A read begins with BEGIN: it groups the reads of one call in one round of file locking instead
// of one per statement, and is never held across a wait, so that the reads see later commits.
// Begun while a transaction is open, it joins that one and leaves its end to it.
//
// A write begins with BEGIN IMMEDIATE: it takes the store's write lock at once, waiting for it
// up to the busy timeout, instead of failing at its first change when another writer came first.
// A write when needed begins as a read and takes the write lock with its first change: one that
// finds nothing to change never holds the lock, and so never keeps other processes' writers
// waiting. Its first change fails at once when another writer came first (StoreError, busy);
// inWriteTransaction then runs it again as a write.
//
// Durability: a write runs with synchronous=NORMAL, which in WAL mode survives the kill of any
// process; a durable write, one that stores or removes a persistent message, with
// synchronous=FULL, so that it also survives a power loss. SQLite changes the level only
// between transactions, so the level is chosen when the transaction begins.
class Transaction {
public:
    enum class Kind { Read, Write, DurableWrite, WriteWhenNeeded };

    // Throws StoreError when the transaction cannot begin.
    Transaction(StoreConnection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool durable() const { return m_kind == Kind::DurableWrite; }
    // Before the first change of a write when needed: records this process as the one holding
    // the store's write lock (see LockFile), as a write does when it begins.
    void aboutToWrite() noexcept;

    // Each ends the transaction (throwing StoreError when SQLite cannot); the first to be called
    // counts. A commit that fails leaves the rollback to the destructor.
    void commit();
    void rollback();

private:
    void endWrite() noexcept;

    StoreConnection& m_connection;
    Kind m_kind = Kind::Read;
    bool m_open = false;              // begun by this object and not ended yet
    bool m_recorded = false;          // as the writer, in the lock file
    std::int64_t m_changesBefore = 0; // rows the connection had changed when it began
};

// Whether the error is the store's write lock held by another connection (or a snapshot that
// another one's commit made stale).
bool isBusy(const StoreError& error);

// What the body of a write returns when it finds that it must be durable while its transaction is
// not: it runs again in a durable one.
inline constexpr mq::MQLONG kNeedsDurable = -1;

// Runs body (MQLONG(Transaction&)) in a write transaction of that kind, and again in a durable one
// when it returns kNeedsDurable. Committed when the reason it returns is not a failure, rolled back
// otherwise; returns the reason.
// A write when needed that meets another writer runs again as a write.
template <class Body>
mq::MQLONG inWriteTransaction(StoreConnection& connection, Transaction::Kind kind, Body body)
{
    for (;;) {
        try {
            Transaction write(connection, kind);
            mq::MQLONG reason = body(write);
            if (reason == kNeedsDurable) {
                write.rollback();
                kind = Transaction::Kind::DurableWrite;
                continue;
            }
            if (succeeded(reason))
                write.commit();
            else
                write.rollback();
            return reason;
        } catch (const StoreError& error) {
            if (kind != Transaction::Kind::WriteWhenNeeded || !isBusy(error))
                throw;
            kind = Transaction::Kind::Write;
        }
    }
}

// Runs body (returning a reason code, with a Transaction& parameter) in a read transaction, or in
// the transaction already open, and returns what it returns.
template <class Body> mq::MQLONG inReadTransaction(StoreConnection& connection, Body body)
{
    Transaction read(connection, Transaction::Kind::Read);
    mq::MQLONG reason = body(read);
    read.commit();
    return reason;
}

} // namespace qmgr
