/*
 * Runs detached worker threads and stands between them and the fetch functions and sinks.
 * sinkMutex_ guards open_ and is held across each sink call; workersMutex_ guards the count of
 * running workers. startWorker raises that count, the thread lowers it after its work, and
 * waitIdle sleeps until it is zero. shutDown closes the sinks first, then cancels transfers, then
 * waits.
 */
#include "scrape/WorkerContext.h"

#include <system_error>
#include <thread>

namespace velmora::scrape {

WorkerContext::WorkerContext(std::shared_ptr<AppState> state, WorkerServices services)
    : state_(std::move(state)), services_(std::move(services)) {
}

std::shared_ptr<WorkerContext> WorkerContext::create(std::shared_ptr<AppState> state,
                                                     WorkerServices services) {
    // make_shared cannot reach the private constructor. A shared_ptr must own the object, because
    // startWorker calls shared_from_this.
    return std::shared_ptr<WorkerContext>(new WorkerContext(std::move(state), std::move(services)));
}

bool WorkerContext::isShutDown() const {
    std::lock_guard lock(sinkMutex_);
    return !open_;
}

FetchedPage WorkerContext::fetchPage(const Text& address) {
    if (!services_.fetchPage || isShutDown()) {
        return {};
    }
    // Called without the lock, so a slow request holds up neither the sinks nor shutDown.
    return services_.fetchPage(address);
}

ByteBuffer WorkerContext::downloadPoster(const Text& address) {
    if (!services_.downloadPoster || isShutDown()) {
        return {};
    }
    return services_.downloadPoster(address);
}

void WorkerContext::appendRow(const Text& label, const Text& address) {
    std::lock_guard lock(sinkMutex_);
    if (open_ && services_.episodes) {
        services_.episodes->appendRow(label, address);
    }
}

void WorkerContext::addMenuItem(const Text& text, int group) {
    std::lock_guard lock(sinkMutex_);
    if (open_ && services_.menu) {
        services_.menu->addItem(text, group);
    }
}

void WorkerContext::setCurrentSearch(SearchId search) {
    currentSearch_ = search;
}

bool WorkerContext::superseded(SearchId search) const {
    // With 3 as the current search, 2 is superseded, while 3 and 0 are not.
    return search != 0 && search != currentSearch_.load();
}

void WorkerContext::appendSearchRow(SearchId search, const Text& label, const Text& address) {
    std::lock_guard lock(sinkMutex_);
    // setCurrentSearch does not take this lock, so a new search may begin during the call; the
    // sink gets the number to check for itself.
    if (open_ && services_.episodes && !superseded(search)) {
        services_.episodes->appendSearchRow(search, label, address);
    }
}

void WorkerContext::searchEnded(const SearchEnd& end) {
    std::lock_guard lock(sinkMutex_);
    if (open_ && services_.episodes && !superseded(end.search)) {
        services_.episodes->searchEnded(end);
    }
}

void WorkerContext::showSearchPoster(SearchId search, const ByteBuffer& image) {
    std::lock_guard lock(sinkMutex_);
    if (open_ && services_.poster && !superseded(search)) {
        services_.poster->showSearchPoster(search, image);
    }
}

std::int32_t WorkerContext::startWorker(Worker worker) {
    if (isShutDown()) {
        return 0;
    }
    {
        // Counted before the thread exists: a worker starting its successor as its last action keeps
        // the count above zero, so waitIdle never sees a chain as finished halfway.
        std::lock_guard lock(workersMutex_);
        ++running_;
    }
    if (!launch([self = shared_from_this(), worker = std::move(worker)] {
            worker(self);
            // The count drops while the task still holds self, so waitIdle can return before this
            // thread has released the context.
            self->workerLeft();
        })) {
        // No thread will run the task, so the count taken above is given back here.
        workerLeft();
        return 0;
    }
    return ++lastWorkerNumber_;
}

bool WorkerContext::launch(std::function<void()> task) const {
    if (services_.startThread) {
        return services_.startThread(std::move(task));
    }
    try {
        std::thread(std::move(task)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WorkerContext::workerLeft() {
    std::lock_guard lock(workersMutex_);
    --running_;
    workersLeft_.notify_all();
}

bool WorkerContext::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(workersMutex_);
    return workersLeft_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

bool WorkerContext::shutDown(std::chrono::milliseconds timeout) {
    {
        std::lock_guard lock(sinkMutex_);
        if (!open_) {
            return waitIdle(timeout);
        }
        open_ = false;
    }
    // The sink lock is released by now, since workers need it in isShutDown and in sink calls
    // before they can leave.
    if (services_.cancelTransfers) {
        services_.cancelTransfers();
    }
    return waitIdle(timeout);
}

}  // namespace velmora::scrape
