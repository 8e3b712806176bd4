#pragma once

// A shut-down switch shared by the app and every worker: cancel() stops each transfer in progress
// through the token at once and makes every later one fail before it touches the network.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace velmora::http {

class CancelToken {
public:
    using Waker = std::function<void()>;

    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Sets the token for good and runs every registered waker once. Safe from any thread, repeatable.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }

    // Registers a waker that cancel() runs; returns its id, or 0 when the token is already cancelled
    // (then the waker is dropped and the caller must give up). Wakers run under the token's lock and
    // must only nudge their transfer (e.g. curl_multi_wakeup), never block.
    std::uint64_t subscribe(Waker waker);
    // After this returns the waker is not running and will never run, so the caller may free what it
    // points at.
    void unsubscribe(std::uint64_t id);

private:
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, Waker> wakers_;
};

}  // namespace velmora::http
