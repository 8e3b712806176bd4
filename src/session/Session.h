#pragma once

// The program, put together once for every front end: the window, the command-line tool, the tests and
// the benchmarks. A session owns AppState, the shut-down token every transfer listens to, the workers'
// context and the host configuration, and offers the program's steps:
//   start-up  fetchListPages (blocking, any thread), then startRollerMenu (UI thread)
//   search    beginSearch (UI thread: the search's number, now the current one, and the loader view's
//             address), then completeSearch when the loader view has loaded it: the poster block on
//             the UI thread, then on a worker thread the poster and the page-worker chain
//   shut-down shutDown (UI thread: cancel, silence the sinks, bounded wait), then the destructor
//             releases AppState
// Plain C++: the front end supplies the sinks and, for the page agent, the window-system port.
//
// Threads, the contract the rest of the code points to:
//   UI thread (the one that built the session; in the program Qt's): attach, startUp,
//             startUpInBackground, startRollerMenu, beginSearch, completeSearch, searchPageFailed,
//             currentSearch, shutDown and the destructor. completeSearch's cut and the page agent run
//             there, and may handle events.
//   any thread: fetchListPages, startPageWorkers, waitIdle.
//   workers:  detached threads, started only through WorkerContext::startWorker and counted there: the
//             start-up worker (list pages, then the roller-menu loader), and per completed search page
//             one worker that downloads the poster and then runs the page-worker chain, each link
//             starting the next on a new thread. They reach the network only through Network, under
//             the session's cancel token, and hand their results to the sinks (scrape/Sinks.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/Guarded.h"
#include "hosts/HostConfig.h"
#include "http/CancelToken.h"
#include "page/Ports.h"
#include "scrape/AppState.h"
#include "scrape/Sinks.h"
#include "scrape/WorkerContext.h"
#include "session/ListPages.h"
#include "text/Text.h"

namespace velmora::session {

// How long a shut-down waits for running workers after cancelling their transfers.
// A worker still converting or parsing a big page then finishes on data it owns; the wait lets the usual
// case (a cancelled transfer) leave before the process ends, and keeps a close well under a second.
inline constexpr std::chrono::milliseconds kShutDownWait{500};

// The session's way to the network. Left empty, each is the program's own: webRequest with the address
// alone and the session's token, and the blocking poster download under the same token. A tool or a
// test sets one to watch or replace it; both are called on worker threads.
struct Network {
    std::function<scrape::FetchedPage(const Text& address, http::CancelToken& cancel)> fetchPage{};
    std::function<ByteBuffer(const Text& address)> downloadPoster{};
};

struct SessionOptions {
    hosts::HostConfig hosts{};
    // The page agent's port; it must outlive the session. Without one there is no page agent, and a
    // completed search page finds nothing (tools and tests that start the page workers directly).
    page::WindowSystem* windows = nullptr;
    Network network{};
};

// Where the workers' results go; see scrape/Sinks.h for the threads each is called on. Any may be null.
struct Sinks {
    std::shared_ptr<scrape::EpisodeSink> episodes{};
    std::shared_ptr<scrape::MenuSink> menu{};
    std::shared_ptr<scrape::PosterSink> poster{};
};

// One search: a number (from 1; a later search has a larger one) and the loader view's address.
struct Search {
    std::uint64_t id = 0;
    Text address{};
};

class Session {
public:
    // Builds AppState (with the page agent when a window system is given). Runs before any window exists.
    explicit Session(SessionOptions options);
    // Shuts down if that has not happened yet, then releases AppState; a worker that outlived the
    // shut-down reads empty values from then on, never freed ones.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects the front end's sinks and creates the workers' context. Once, before any step below.
    void attach(Sinks sinks);

    // The hosts in effect, a copy: the settings dialog may replace them (UI thread) while a worker
    // thread reads them. A replacement applies from the next search and list-page load on; playback
    // does not read them (the window's line table holds the lines' prefixes).
    hosts::HostConfig hosts() const { return hosts_.copy(); }
    void setHosts(hosts::HostConfig hosts) { hosts_.replace(std::move(hosts)); }
    scrape::AppState& state() { return *state_; }
    // Null until attach.
    const std::shared_ptr<scrape::WorkerContext>& workers() const { return workers_; }

    // Start-up. fetchListPages reads the main site's two list pages (blocking, bounded, any thread);
    // startRollerMenu stores them in AppState and starts the roller-menu loader on them (once, on the UI
    // thread). startUp does both on the calling thread, one after the other.
    ListPages fetchListPages() const;
    void startRollerMenu(ListPages pages);
    void startUp();
    // Both on one worker thread instead, so that the caller (the window) never waits on the portal:
    // fetch, store, then the loader on that thread; g_menuThread holds the worker's number at once.
    // fetched, when given, hears the pages on that thread as soon as they are in (empty ones could not
    // be fetched). Called again (the main host changed), it loads the menu anew from the current hosts:
    // the earlier load, if still running, adds no further title.
    void startUpInBackground(std::function<void(const ListPages& pages)> fetched = {});

    // Search. beginSearch numbers a new search and gives the address to point the loader view at; the
    // next completeSearch is that search's. completeSearch runs on the UI thread when the loader view has
    // finished a document: only once per search, so a document the page loads by itself, or the rewrite
    // of the poster block, runs nothing. Returns whether it ran. The poster and rows it produces carry
    // the search's number; once a later search has begun, the chain stops at its next step and the
    // sinks drop what it still delivers. A page without its own poster block ends the search at once
    // with no rows and an empty poster. The cut may handle events (a later search begun meanwhile leaves
    // this one without effect).
    Search beginSearch(const Text& title);
    bool completeSearch(page::WindowHandle loaderView);
    // The loader view could not load the search page: the pending search ends without a completion.
    // Returns whether a search was waiting for its page.
    bool searchPageFailed();
    // The most recent search's number; 0 before the first.
    std::uint64_t currentSearch() const { return lastSearch_; }

    // The page-worker chain on a title page, as a completed search page starts it.
    void startPageWorkers(const Text& titleAddress);

    // Waits at most timeout until no worker runs; true when none runs.
    bool waitIdle(std::chrono::milliseconds timeout);
    // No new workers, transfers cancelled, sinks silent, then waits at most timeout for running workers.
    // Returns whether every worker left in time. Repeatable, but only the first call waits; not from a
    // worker.
    bool shutDown(std::chrono::milliseconds timeout = kShutDownWait);

private:
    base::Guarded<hosts::HostConfig> hosts_;
    // The number of the latest menu load, shared with the load workers, which may outlive the session.
    const std::shared_ptr<std::atomic<std::uint64_t>> menuLoad_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    Network network_;
    const std::shared_ptr<http::CancelToken> cancel_ = std::make_shared<http::CancelToken>();
    const std::shared_ptr<scrape::AppState> state_ = std::make_shared<scrape::AppState>();
    std::shared_ptr<scrape::WorkerContext> workers_;
    std::uint64_t lastSearch_ = 0;
    bool searchPending_ = false;
    bool shutDownDone_ = false;
};

}  // namespace velmora::session
