#include "sample-portal/EpisodeGrowth.h"

#include <utility>

namespace velmora::portal {

EpisodeGrowth::EpisodeGrowth(std::chrono::milliseconds every, std::function<void(int)> onAdded)
    : onAdded_(std::move(onAdded)) {
    if (every > std::chrono::milliseconds::zero()) {
        timer_ = std::thread([this, every] { run(every); });
    }
}

EpisodeGrowth::~EpisodeGrowth() {
    stop();
}

void EpisodeGrowth::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    if (timer_.joinable()) {
        timer_.join();
    }
}

int EpisodeGrowth::add() {
    int added = 0;
    {
        std::lock_guard lock(mutex_);
        if (added_ >= kMaxAddedEpisodes) {
            return added_;
        }
        added = ++added_;
    }
    if (onAdded_) {
        onAdded_(added);
    }
    return added;
}

int EpisodeGrowth::added() const {
    std::lock_guard lock(mutex_);
    return added_;
}

void EpisodeGrowth::run(std::chrono::milliseconds every) {
    std::unique_lock lock(mutex_);
    while (!stopping_.wait_for(lock, every, [this] { return stopped_; })) {
        lock.unlock();
        add();
        lock.lock();
    }
}

}  // namespace velmora::portal
