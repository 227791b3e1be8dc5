#pragma once

namespace engine {

struct StampedNotice;

// The relay as the daily clear sees it: the steps of the clear that work on the relay itself.
class ClearSteps {
public:
    virtual void stop() = 0;
    // Empties target queue 2 on the connection that the Start after it goes on with.
    virtual void PurgeTarget2() = 0;
    virtual void start() = 0;
    // The alert of a log that could not be copied or deleted, and why (its problem), after the
    // clear's Start.
    virtual void showClearAlert(const StampedNotice& alert) = 0;

protected:
    ~ClearSteps() = default;
};

} // namespace engine
