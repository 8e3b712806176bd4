/*
 * Runs library jobs one at a time on a single thread. Callers push a job under mutex_ and signal
 * wake_; run takes the front job, releases the mutex while it executes, then counts it in done_
 * and signals ran_. Because the mutex is free during a job, queuing does not wait for SQLite, and
 * flush only compares the two counters.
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
        // Set under the mutex, so the worker cannot miss the change between testing its condition
        // and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LibraryWorker::save(PositionUpdate update) {
    {
        std::lock_guard lock(mutex_);
        // The search stops at the first job that is not a save. With a save of an episode, then a
        // clear, a new save of that episode leaves the older one queued, so the order around the
        // clear is kept.
        for (auto it = queue_.rbegin(); it != queue_.rend() && it->save; ++it) {
            if (it->save->title == update.title && it->save->episode == update.episode) {
                // Superseded: counts as done, so that a flush waiting for it does not wait in vain.
                queue_.erase(std::next(it).base());
                ++done_;
                break;
            }
        }
        queue_.push_back(Job{{}, std::move(update)});
        ++queued_;
    }
    wake_.notify_one();
}

void LibraryWorker::read(std::function<void(Library&)> job) {
    post(Job{std::move(job), std::nullopt});
}

void LibraryWorker::write(std::function<void(Library&)> job) {
    post(Job{std::move(job), std::nullopt});
}

bool LibraryWorker::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queued_;
    return ran_.wait_for(lock, timeout, [&] { return done_ >= target; });
}

void LibraryWorker::abandon() {
    // Comes first and needs no mutex, so a job waiting for the file lock can give up at once.
    library_->stopWaiting();
    std::size_t saves = 0;
    std::size_t others = 0;
    {
        std::lock_guard lock(mutex_);
        for (const Job& job : queue_) {
            ++(job.save ? saves : others);
        }
        // Dropped jobs count as done, which releases a flush that is waiting for them.
        done_ += queue_.size();
        queue_.clear();
    }
    ran_.notify_all();
    if (saves + others > 0) {
        base::logWarning(base::LogArea::Library, "closing while " + library_->file().string() +
                                                     " stays locked: dropped " + std::to_string(saves) +
                                                     " queued saves and " + std::to_string(others) +
                                                     " other jobs");
    }
}

void LibraryWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        ++queued_;
    }
    wake_.notify_one();
}

void LibraryWorker::runJob(Job& job) {
    if (!job.save) {
        job.run(*library_);
        return;
    }
    // The damage state belongs to the latest library call, so it is read right after the save on
    // the same thread.
    if (!library_->save(*job.save) && library_->damaged() && !damageTold_ && onDamage_) {
        damageTold_ = true;
        onDamage_(library_->lastFailure());
    }
}

// The worker thread: runs the jobs in the order they were queued; after the end is asked for, it
// still runs what is queued, so no save is lost at close.
void LibraryWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // The wait ended with nothing queued, so stopping_ must be set.
            if (queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            runJob(job);
        } catch (const std::exception& error) {
            base::logWarning(base::LogArea::Library,
                             "a job on " + library_->file().string() + " failed: " + error.what());
        }
        {
            std::lock_guard lock(mutex_);
            // Reached after a caught exception too; otherwise a failed job would leave flush
            // waiting until its time-out.
            ++done_;
        }
        ran_.notify_all();
    }
}

}  // namespace velmora::library
