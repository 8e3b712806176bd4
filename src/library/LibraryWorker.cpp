/*
 * Runs library jobs one after another on a single worker thread. Calls to save, read and write all
 * end in post, which queues the job under mutex_ and wakes run; the queued_ and done_ counters let
 * flush tell when the jobs it cares about are through.
 */
#include "library/LibraryWorker.h"

#include <exception>
#include <string>
#include <utility>

#include "base/Log.h"

namespace velmora::library {

LibraryWorker::LibraryWorker(std::unique_ptr<Library> library)
    : library_(std::move(library)), thread_([this] { run(); }) {
}

LibraryWorker::~LibraryWorker() {
    {
        // Set under the mutex, or the worker could test the flag, miss the notification and sleep
        // on, leaving join stuck.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LibraryWorker::save(PositionUpdate update) {
    post([update = std::move(update)](Library& library) { library.save(update); });
}

void LibraryWorker::read(std::function<void(Library&)> job) {
    post(std::move(job));
}

void LibraryWorker::write(std::function<void(Library&)> job) {
    post(std::move(job));
}

bool LibraryWorker::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // With 5 jobs queued and 3 done, this waits for done_ to reach 5; jobs posted later do not
    // extend the wait.
    const std::uint64_t target = queued_;
    return ran_.wait_for(lock, timeout, [&] { return done_ >= target; });
}

void LibraryWorker::post(std::function<void(Library&)> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        ++queued_;
    }
    wake_.notify_one();
}

// The worker thread: runs the jobs in the order they were queued; after the end is asked for, it
// still runs what is queued, so no save is lost at close.
void LibraryWorker::run() {
    for (;;) {
        std::function<void(Library&)> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            // Moved out so the job runs unlocked and a slow one does not hold up post.
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            job(*library_);
        } catch (const std::exception& error) {
            base::logWarning(base::LogArea::Library,
                             "a job on " + library_->file().string() + " failed: " + error.what());
        }
        {
            std::lock_guard lock(mutex_);
            // A failed job counts too, otherwise flush would wait out its timeout.
            ++done_;
        }
        ran_.notify_all();
    }
}

}  // namespace velmora::library
