#pragma once

// A thread of its own that owns a Library. The caller's cost of a save is a queue push; reads and
// writes are jobs run in order on the worker thread, and a read's answer is whatever its job does
// there (the program's side posts it back to the UI thread itself).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "library/Library.h"

namespace velmora::library {

class LibraryWorker {
public:
    explicit LibraryWorker(std::unique_ptr<Library> library);  // library must not be null
    ~LibraryWorker();                                          // drains the queue, then ends the thread
    LibraryWorker(const LibraryWorker&) = delete;
    LibraryWorker& operator=(const LibraryWorker&) = delete;

    // Only an episode's latest position matters: a save replaces one of the same episode still queued
    // behind nothing but other saves.
    void save(PositionUpdate update);
    void read(std::function<void(Library&)> job);
    // A job that changes the library: the clears and the title marks.
    void write(std::function<void(Library&)> job);
    // Waits until every job queued before the call has run; false when the timeout passed first.
    bool flush(std::chrono::milliseconds timeout);
    // The close could not wait any longer (another program holds the file locked): the job running
    // stops waiting for the lock, and what is still queued is dropped with a log line.
    void abandon();
    // Called on the worker thread, once, when a save finds the file damaged; set before the first save.
    void onDamage(std::function<void(const std::string& reason)> handler) { onDamage_ = std::move(handler); }

private:
    struct Job {
        std::function<void(Library&)> run;   // a read or a write
        std::optional<PositionUpdate> save;  // or a save
    };
    void runJob(Job& job);
    void post(Job job);
    void run();

    std::unique_ptr<Library> library_;
    std::function<void(const std::string&)> onDamage_;
    bool damageTold_ = false;  // worker thread
    std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a job was queued, or the end
    std::condition_variable ran_;   // flush: a job finished
    std::deque<Job> queue_;
    std::uint64_t queued_ = 0;  // jobs ever queued
    std::uint64_t done_ = 0;    // jobs ever finished
    bool stopping_ = false;
    std::thread thread_;  // last: starts after the members it uses
};

}  // namespace velmora::library
