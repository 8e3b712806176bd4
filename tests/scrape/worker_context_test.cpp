// Shut-down of the worker context: transfers cancelled, sinks inert, a bounded wait, and workers that
// outlive it still holding everything they touch.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "scrape/PageWorkers.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;

// A fetch that blocks until it is released (by the cancel hook, or by the test), then serves a page.
class BlockingFetch {
public:
    Text fetch(const Text&) {
        std::unique_lock lock(mutex_);
        ++calls_;
        changed_.notify_all();
        // The deadline only keeps a broken test from hanging.
        changed_.wait_for(lock, 30s, [this] { return released_; });
        return page_;
    }
    void release(Text page = {}) {
        std::lock_guard lock(mutex_);
        released_ = true;
        page_ = std::move(page);
        changed_.notify_all();
    }
    bool waitForCall() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return calls_ > 0; });
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool released_ = false;
    Text page_;
};

TEST(WorkerContextTest, ShutDownCancelsABlockedFetchAndWaitsForItsWorker) {
    auto fetch = std::make_shared<BlockingFetch>();
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    auto state = std::make_shared<AppState>();
    int cancels = 0;
    auto context =
        WorkerContext::create(state, {.fetchPage = [fetch](const Text& a) { return fetch->fetch(a); },
                                      .cancelTransfers =
                                          [fetch, &cancels] {
                                              ++cancels;
                                              fetch->release();
                                          },
                                      .episodes = sinks});
    startPageWorkers(context, "http://portal.test/a.html");
    ASSERT_TRUE(fetch->waitForCall());

    EXPECT_TRUE(context->shutDown(5s));
    EXPECT_EQ(cancels, 1);
    // The cancelled fetch came back empty; the chain did not go on to the next layout.
    EXPECT_EQ(fetch->calls(), 1);
    EXPECT_TRUE(sinks->rows().empty());
    EXPECT_EQ(startPageWorkers(context, "http://portal.test/a.html"), 0);
    EXPECT_TRUE(context->shutDown(5s));
    EXPECT_EQ(cancels, 1);
}

// A transfer that ignores the cancel: the wait gives up, and what the worker finds afterwards reaches no
// sink and starts no further worker.
TEST(WorkerContextTest, SinksAreInertOnceShutDownHasReturned) {
    auto fetch = std::make_shared<BlockingFetch>();
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    auto state = std::make_shared<AppState>();
    auto context = WorkerContext::create(
        state, {.fetchPage = [fetch](const Text& a) { return fetch->fetch(a); }, .episodes = sinks});
    startPageWorkers(context, "http://portal.test/a.html");
    ASSERT_TRUE(fetch->waitForCall());

    EXPECT_FALSE(context->shutDown(20ms));
    fetch->release(velmora::testing::episodePage(velmora::testing::numberedEntries(3, "ep.test")));
    ASSERT_TRUE(context->waitIdle(10s));
    EXPECT_TRUE(sinks->rows().empty());
    context->appendRow("1", "http://x");
    EXPECT_TRUE(sinks->rows().empty());
}

// A worker whose thread cannot start: nothing runs, nothing counts as running, and the context still
// shuts down at once.
TEST(WorkerContextTest, AWorkerWhoseThreadCannotStartLeavesNothingRunning) {
    int fetches = 0;
    int starts = 0;
    auto state = std::make_shared<AppState>();
    auto context = WorkerContext::create(state, {.fetchPage =
                                                     [&fetches](const Text&) {
                                                         ++fetches;
                                                         return Text();
                                                     },
                                                 .startThread =
                                                     [&starts](const std::function<void()>&) {
                                                         ++starts;
                                                         return false;
                                                     }});
    EXPECT_EQ(startPageWorkers(context, "http://portal.test/a.html"), 0);
    EXPECT_EQ(startPageWorkers(context, "http://portal.test/b.html", 1), 0);
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(context->waitIdle(0ms));
    EXPECT_TRUE(context->shutDown(0ms));
    EXPECT_EQ(fetches, 0);
}

// Signals when the context that holds it is destroyed.
class DestructionSignal : public EpisodeSink {
public:
    explicit DestructionSignal(std::promise<std::thread::id> promise) : promise_(std::move(promise)) {}
    ~DestructionSignal() override { promise_.set_value(std::this_thread::get_id()); }
    void appendRow(const Text&, const Text&) override {}

private:
    std::promise<std::thread::id> promise_;
};

// The app drops its references at exit while a worker still runs: the worker keeps the context, the
// state and the sinks alive until it ends.
TEST(WorkerContextTest, AWorkerKeepsItsContextAliveAfterTheAppLetGo) {
    auto fetch = std::make_shared<BlockingFetch>();
    std::promise<std::thread::id> destroyed;
    std::future<std::thread::id> destroyedOn = destroyed.get_future();
    auto state = std::make_shared<AppState>();
    auto context =
        WorkerContext::create(state, {.fetchPage = [fetch](const Text& a) { return fetch->fetch(a); },
                                      .episodes = std::make_shared<DestructionSignal>(std::move(destroyed))});
    startPageWorkers(context, "http://portal.test/a.html");
    ASSERT_TRUE(fetch->waitForCall());
    EXPECT_FALSE(context->shutDown(0ms));
    context.reset();
    releaseAppState(*state);
    state.reset();
    EXPECT_EQ(destroyedOn.wait_for(0s), std::future_status::timeout);

    fetch->release(velmora::testing::episodePage(velmora::testing::numberedEntries(3, "ep.test")));
    ASSERT_EQ(destroyedOn.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(destroyedOn.get() != std::this_thread::get_id());
}

}  // namespace
}  // namespace velmora::scrape
