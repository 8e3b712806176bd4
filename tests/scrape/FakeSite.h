#pragma once

// A page fetch without a network: pages by address, and a log of every fetch: the thread it ran on and
// how many fetches that thread had made (a thread id can be reused once its thread ended; a
// thread-local count cannot).

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "text/Text.h"

namespace velmora::scrape::testing {

class FakeSite {
public:
    void put(const Text& address, const Text& page) {
        std::lock_guard lock(mutex_);
        pages_[address] = page;
    }

    // An unknown address fails like a request: the empty text.
    Text fetch(const Text& address) {
        std::lock_guard lock(mutex_);
        fetches_.push_back(address);
        threads_.push_back(std::this_thread::get_id());
        thread_local int fetchesOnThisThread = 0;
        fetchesPerThread_.push_back(++fetchesOnThisThread);
        const auto it = pages_.find(address);
        return it == pages_.end() ? Text() : it->second;
    }

    std::vector<Text> fetches() const {
        std::lock_guard lock(mutex_);
        return fetches_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // For each fetch, the number of fetches its thread had made by then, itself included.
    std::vector<int> fetchesPerThread() const {
        std::lock_guard lock(mutex_);
        return fetchesPerThread_;
    }

private:
    mutable std::mutex mutex_;
    std::map<Text, Text> pages_;
    std::vector<Text> fetches_;
    std::vector<std::thread::id> threads_;
    std::vector<int> fetchesPerThread_;
};

}  // namespace velmora::scrape::testing
