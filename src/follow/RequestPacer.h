#pragma once

// Keeps requests to a portal at least an interval apart, whichever thread makes them: each caller waits
// its turn. A cancel ends every wait at once, now and later.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace velmora::follow {

class RequestPacer {
public:
    explicit RequestPacer(std::chrono::milliseconds interval);

    // Waits until the interval has passed since the previous turn, then takes the turn. False when
    // cancelled (before or during the wait); no turn is taken then.
    bool wait();
    // The turn's request is over: the interval counts from now. A server sees a request when it
    // arrives, which may be later than it was sent; counted from the end of the previous one, no two
    // arrive closer than the interval.
    void finished();
    void cancel();
    bool cancelled() const;

private:
    const std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> lastTurn_;
    bool cancelled_ = false;
};

}  // namespace velmora::follow
