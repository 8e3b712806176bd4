/*
 * One mutex orders cancel against subscribe: a waker is either registered in time to be run or
 * refused because the flag is set.
 */
#include "http/CancelToken.h"

#include <utility>

namespace velmora::http {

void CancelToken::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_.store(true);
    for (auto& [id, waker] : wakers_) {
        waker();
    }
    wakers_.clear();
}

std::uint64_t CancelToken::subscribe(Waker waker) {
    std::lock_guard lock(mutex_);
    if (cancelled_.load()) {
        return 0;
    }
    const std::uint64_t id = nextId_++;
    wakers_.emplace(id, std::move(waker));
    return id;
}

void CancelToken::unsubscribe(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // Unknown ids, including 0 and those cancel has cleared, are ignored.
    wakers_.erase(id);
}

}  // namespace velmora::http
