#pragma once

#include "mq/MqiDefinitions.h"
#include "qmgr/Reasons.h"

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
//
// Durability: a write runs with synchronous=NORMAL, which in WAL mode survives the kill of any
// process; a durable write, one that stores or removes a persistent message, with
// synchronous=FULL, so that it also survives a power loss. SQLite changes the level only
// between transactions, so the level is chosen when the transaction begins.
class Transaction {
public:
    enum class Kind { Read, Write, DurableWrite };

    // Throws StoreError when the transaction cannot begin.
    Transaction(StoreConnection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool durable() const { return m_kind == Kind::DurableWrite; }

    // Each ends the transaction (throwing StoreError when SQLite cannot); the first to be called
    // counts. A commit that fails leaves the rollback to the destructor.
    void commit();
    void rollback();

private:
    void endWrite() noexcept;

    StoreConnection& m_connection;
    Kind m_kind = Kind::Read;
    bool m_open = false; // begun by this object and not ended yet
};

// What the body of a write returns when it finds that it must be durable while its transaction is
// not: it runs again in a durable one.
inline constexpr mq::MQLONG kNeedsDurable = -1;

// Runs body (MQLONG(Transaction&)) in a write transaction of that kind, and again in a durable one
// when it returns kNeedsDurable. Committed when the reason it returns is not a failure, rolled back
// otherwise; returns the reason.
template <class Body>
mq::MQLONG inWriteTransaction(StoreConnection& connection, Transaction::Kind kind, Body body)
{
    for (;;) {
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
