// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>

namespace engine {

struct StampedNotice;

// The relay as the daily clear sees it: the steps of the clear that work on the relay itself.
class ClearSteps {
public:
    virtual void stop() = 0;
    // Empties target queue 2 on the connection that the Start after it goes on with.
    virtual void PurgeTarget2() = 0;
    virtual void start() = 0;
    // After the clear's Start: nothing when the log was copied and deleted, else the alert of a
    // log that could not be, and why (its problem).
    virtual void clearEnded(const std::optional<StampedNotice>& fault) = 0;

protected:
    ~ClearSteps() = default;
};

} // namespace engine
