#pragma once

// A value that several threads read and replace. Readers get copies, writers swap in a new value, and
// the old one is destroyed outside the lock, so no thread ever reads a value another thread is
// replacing or releasing.

#include <mutex>
#include <utility>

namespace velmora::base {

template <typename T>
class Guarded {
public:
    Guarded() = default;
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    T copy() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void replace(T value) {
        {
            std::lock_guard lock(mutex_);
            std::swap(value_, value);
        }
        // value now holds the previous content and is released here, unlocked.
    }

    // Runs f on the value under the lock. f must not block or call back into this object.
    template <typename F>
    decltype(auto) with(F&& f) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

    template <typename F>
    decltype(auto) with(F&& f) const {
        std::lock_guard lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace velmora::base
