// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/Clock.h"

#include <QDate>
#include <QTime>

// A clock that stands where the test puts it. It starts at 10:15:30 on 22 December 2026, away
// from the default clear time, so that the clear tick of Start does nothing unless a test asks.
class SettableClock final : public engine::Clock {
public:
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void setTime(const QTime& time) { m_now.setTime(time); }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now{QDate(2026, 12, 22), QTime(10, 15, 30)};
};
