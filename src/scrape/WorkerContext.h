#pragma once

// Everything a scraping worker touches besides its own locals, bundled and shared. The threads each part
// runs on are stated once, in session/Session.h (the session) and scrape/Sinks.h (the sinks). Every
// detached worker holds the context (and through it AppState, the fetch functions and the sinks) until it
// ends, so nothing it uses can be freed under it. The shut-down cancels transfers, makes the sinks inert and
// waits a bounded time for the workers to leave. A worker that outlives that wait may drop the last
// reference, so the services and sinks must allow being destroyed on a worker thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "scrape/AppState.h"
#include "scrape/Sinks.h"
#include "text/Text.h"

namespace velmora::scrape {

// A fetched page decoded to GBK, or after a failure the empty text and the request's numbered failure
// text. Converts from a bare page, so that a fetch function that reports no failures returns just that.
struct FetchedPage {
    FetchedPage(Text page = {}, Text failureText = {})  // NOLINT(google-explicit-constructor)
        : text(std::move(page)), failure(std::move(failureText)) {}
    Text text;
    Text failure;
};

struct WorkerServices {
    // A GET of one page. Called from worker threads, several at once. The session binds webRequest
    // with its shut-down CancelToken.
    std::function<FetchedPage(const Text& address)> fetchPage{};
    // The poster download: the body bytes of one GET. Called on the worker thread of a completed search
    // page, under the same token.
    std::function<ByteBuffer(const Text& address)> downloadPoster{};
    // Called once by shutDown: makes blocked fetches return at once (cancel the token).
    std::function<void()> cancelTransfers{};
    std::shared_ptr<EpisodeSink> episodes{};
    std::shared_ptr<MenuSink> menu{};
    std::shared_ptr<PosterSink> poster{};
    // Starts task on a new thread that nobody joins; false when none could start (the task then never
    // runs). Empty: a detached std::thread. A harness may queue the tasks and run them in turn on its
    // own thread instead, where a thread start costs more than the work it carries.
    std::function<bool(std::function<void()> task)> startThread{};
};

class WorkerContext;
using Worker = std::function<void(const std::shared_ptr<WorkerContext>& context)>;

class WorkerContext : public std::enable_shared_from_this<WorkerContext> {
public:
    static std::shared_ptr<WorkerContext> create(std::shared_ptr<AppState> state, WorkerServices services);
    WorkerContext(const WorkerContext&) = delete;
    WorkerContext& operator=(const WorkerContext&) = delete;

    AppState& state() { return *state_; }

    // The services, made inert by the shut-down: fetches and downloads return empty without a request,
    // sink calls are dropped. A missing service behaves the same way.
    FetchedPage fetchPage(const Text& address);
    ByteBuffer downloadPoster(const Text& address);
    void appendRow(const Text& label, const Text& address);
    void addMenuItem(const Text& text, int group);

    // Searches. The search the app shows now (0 until the first); set on the UI thread as each search
    // begins. A chain of an earlier search is superseded: it starts no further request or worker, and
    // what it still delivers is dropped here (and, for what is already on its way, by the sinks).
    void setCurrentSearch(SearchId search);
    bool superseded(SearchId search) const;
    void appendSearchRow(SearchId search, const Text& label, const Text& address);
    void searchEnded(const SearchEnd& end);
    void showSearchPoster(SearchId search, const ByteBuffer& image);

    // Starts worker on a new detached thread that holds this context, and returns a number for it
    // (from 1 on). After the shut-down, or when the platform cannot start a thread, nothing starts and
    // the result is 0; like the thread starts it stands for, callers need not look at it.
    std::int32_t startWorker(Worker worker);

    // Waits until no worker runs, at most timeout; true when none runs.
    bool waitIdle(std::chrono::milliseconds timeout);

    // For the app's window close: no new workers, transfers cancelled, sinks inert, then waits at most
    // timeout for running workers to leave. Once this returns no sink is called again, so the app may
    // destroy its widgets. Returns whether every worker left in time; the ones that did not only finish
    // parsing on data they own. Must not be called from a worker.
    bool shutDown(std::chrono::milliseconds timeout = std::chrono::seconds(1));
    bool isShutDown() const;

private:
    WorkerContext(std::shared_ptr<AppState> state, WorkerServices services);
    bool launch(std::function<void()> task) const;
    void workerLeft();

    const std::shared_ptr<AppState> state_;
    const WorkerServices services_;

    // Serialises sink calls with the shut-down, so a call in progress ends before shutDown returns.
    mutable std::mutex sinkMutex_;
    bool open_ = true;

    std::mutex workersMutex_;
    std::condition_variable workersLeft_;
    int running_ = 0;
    std::atomic<std::int32_t> lastWorkerNumber_{0};
    std::atomic<SearchId> currentSearch_{0};
};

}  // namespace velmora::scrape
