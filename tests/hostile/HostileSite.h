#pragma once

// A misbehaving portal on loopback and the program's session without a window: page fetches through
// webRequest with the session's shut-down token, rows and menu items recorded. Each test serves the title
// page it needs and reads what the user would see: the rows, the menu items, nothing else.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loopback/LoopbackServer.h"
#include "scrape/Sinks.h"
#include "session/Session.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"

namespace velmora::hostile {

using Rows = std::vector<testing::Row>;
using testing::Entries;
using testing::episodePage;
using testing::numberedEntries;
using testing::RecordingSinks;
using testing::rowsFor;
using testing::spaces;
using testing::tilePage;

// The worker side of one search, through the session: the page-worker chain on a title address.
class SearchRun {
public:
    SearchRun() { session_.attach({.episodes = sinks_, .menu = sinks_}); }
    ~SearchRun() { session_.shutDown(std::chrono::seconds(5)); }
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Starts the chain on titleAddress as the app does after a completed search page.
    void start(const Text& titleAddress) { session_.startPageWorkers(titleAddress); }
    // True once every worker of the chain has ended.
    bool finished(std::chrono::milliseconds deadline) { return session_.waitIdle(deadline); }

    session::Session& session() { return session_; }
    const RecordingSinks& sinks() const { return *sinks_; }

private:
    std::shared_ptr<RecordingSinks> sinks_ = std::make_shared<RecordingSinks>();
    session::Session session_{{}};
};

// Counts what a handler did and lets the test wait for it with a deadline.
class Progress {
public:
    void add(int amount = 1) {
        {
            std::lock_guard lock(mutex_);
            count_ += amount;
        }
        changed_.notify_all();
    }
    bool waitFor(int atLeast, std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return count_ >= atLeast; });
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Paces a misbehaving handler (one byte a second, say): waits up to total, but returns as soon as the
// server stops, so no handler outlives its test.
inline void pause(const loopback::Connection& connection, std::chrono::milliseconds total) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!connection.stopping() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs the worker chain against a server that answers every request with page; returns the rows, and
// how many requests the chain made through requests when given.
inline Rows servedRows(std::chrono::seconds timeout, const Text& page, int* requests = nullptr) {
    std::atomic<int> count{0};
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        ++count;
        connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = page});
    });
    SearchRun run;
    run.start(server.baseUrl() + "/title/1.html");
    EXPECT_TRUE(run.finished(timeout));
    if (requests != nullptr) {
        *requests = count.load();
    }
    return run.sinks().rows();
}

}  // namespace velmora::hostile
