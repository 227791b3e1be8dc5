// SPDX-License-Identifier: Apache-2.0
#include "qmgr/UnitOfWork.h"

#include <algorithm>
#include <utility>

namespace qmgr {

std::int64_t UnitOfWork::heldPutsTo(std::int64_t queueId) const
{
    // The first m_placed puts already count in the store's depths, so counting them here would
    // count them twice.
    return std::count_if(m_held.begin() + std::ptrdiff_t(m_placed), m_held.end(),
                         [&](const HeldPut& put) { return put.queueId == queueId; });
}

void UnitOfWork::hold(HeldPut put)
{
    m_persistent = m_persistent || put.md.Persistence == mq::MQPER_PERSISTENT;
    // The size is read before the move below empties put.
    m_heldBytes += put.data.size();
    m_held.push_back(std::move(put));
    ++m_messages;
}

void UnitOfWork::unhold()
{
    // Needs a held put: back() of an empty vector is undefined.
    m_heldBytes -= m_held.back().data.size();
    m_held.pop_back();
    --m_messages;
}

void UnitOfWork::noteGot(bool persistent)
{
    m_persistent = m_persistent || persistent;
    ++m_messages;
}

void UnitOfWork::heldPutsPlaced(const std::vector<std::int64_t>& messageIds)
{
    // Ids go to the unplaced puts in the order they were held, so there may be no more ids than
    // such puts.
    for (std::int64_t id : messageIds)
        m_held[m_placed++].messageId = id;
}

void UnitOfWork::heldPutsStored()
{
    // m_messages stays, so open() remains true until the unit ends.
    m_held.clear();
    m_placed = 0;
    m_heldBytes = 0;
}

void UnitOfWork::end()
{
    m_lock.release();
    *this = UnitOfWork();
}

void UnitOfWork::abandon()
{
    m_lock.abandon();
    *this = UnitOfWork();
}

} // namespace qmgr
