/*
 * Spaces callers by one shared time stamp, which wait() renews once it is an interval old and
 * finished() moves on to the request's end.
 */
#include "follow/RequestPacer.h"

namespace velmora::follow {

RequestPacer::RequestPacer(std::chrono::milliseconds interval) : interval_(interval) {
}

bool RequestPacer::wait() {
    std::unique_lock lock(mutex_);
    while (!cancelled_) {
        const auto now = std::chrono::steady_clock::now();
        if (!lastTurn_ || now >= *lastTurn_ + interval_) {
            lastTurn_ = now;
            return true;
        }
        // The loop tests again after any wake-up, since another caller may have taken the turn or
        // finished() may have moved the stamp meanwhile.
        wake_.wait_until(lock, *lastTurn_ + interval_);
    }
    return false;
}

void RequestPacer::finished() {
    std::lock_guard lock(mutex_);
    lastTurn_ = std::chrono::steady_clock::now();
}

void RequestPacer::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

bool RequestPacer::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

}  // namespace velmora::follow
