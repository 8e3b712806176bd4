// The worker thread: saves are queued and written in order off the caller's thread, flush waits for
// them, and the end drains the queue so no save is lost at close.

#include "library/LibraryWorker.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "library/OpenLibrary.h"

namespace velmora::library {
namespace {

// Episodes cycle through E0, E1 and E2 while position and time rise with n, so later saves replace
// earlier ones of the same label: n = 29 gives E2 at position 29 and time 39.
PositionUpdate at(int n) {
    return PositionUpdate{"T",   "E" + std::to_string(n % 3), "a", 0, static_cast<double>(n), 100, false,
                          10 + n};
}

TEST(LibraryWorker, SavesRunInOrderOnTheWorkerThreadAndFlushWaitsForThem) {
    test::TempFolder folder;
    auto opened = openLibrary(folder.libraryFile());
    ASSERT_NE(opened.library, nullptr);
    LibraryWorker worker(std::move(opened.library));

    for (int n = 0; n < 30; ++n)
        worker.save(at(n));
    ASSERT_TRUE(worker.flush(std::chrono::seconds(10)));

    // The job runs on another thread, so everything it fills is guarded by this mutex and handed
    // over through done.
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::thread::id ranOn;
    std::vector<double> positions;
    worker.read([&](Library& library) {
        std::lock_guard lock(mutex);
        ranOn = std::this_thread::get_id();
        for (const auto& record : library.history())
            positions.push_back(record.position);
        done = true;
        answered.notify_one();
    });
    // The predicate is checked before sleeping, so an answer given before this wait begins is not
    // missed.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    // The last save of each of the three episodes wins: 29 (E2), 28 (E1), 27 (E0).
    EXPECT_EQ(positions, (std::vector<double>{29, 28, 27}));
}

TEST(LibraryWorker, FlushGivesUpAtItsTimeoutWhileAJobIsStillRunning) {
    test::TempFolder folder;
    auto opened = openLibrary(folder.libraryFile());
    LibraryWorker worker(std::move(opened.library));
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    // This job keeps the worker busy until release is set, whatever the machine's speed. Its wait
    // gives up the mutex while it sleeps, which lets the test see started and set release.
    worker.write([&](Library&) {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        // Waiting for started makes sure the job is running, not merely queued, when the short
        // flush is tried.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
    }
    EXPECT_FALSE(worker.flush(std::chrono::milliseconds(20)));
    {
        // Without release the job would never return, and the second flush would time out as well.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(worker.flush(std::chrono::seconds(10)));
}

TEST(LibraryWorker, TheEndWritesEverySaveStillQueued) {
    test::TempFolder folder;
    {
        // The inner scope destroys the worker before the file is reopened. No flush is called, so
        // writing the queued saves is left to the worker's end.
        auto opened = openLibrary(folder.libraryFile());
        LibraryWorker worker(std::move(opened.library));
        for (int n = 0; n < 50; ++n) {
            worker.save(PositionUpdate{"T", "E" + std::to_string(n), "a", 0, 1, 100, false, 10 + n});
        }
        // Queued behind the fifty saves, this clears a title that no record has, so the count
        // stays at 50.
        worker.write([](Library& library) { library.clearTitle("nothing"); });
    }
    auto reopened = openLibrary(folder.libraryFile());
    ASSERT_EQ(reopened.outcome, OpenOutcome::Opened);
    const auto history = reopened.library->history();
    ASSERT_EQ(history.size(), 50u);
    // Times run from 10 to 59 and history is newest first, so E49 leads and E0 comes last.
    EXPECT_EQ(history.front().episode, "E49");
    EXPECT_EQ(history.back().episode, "E0");
}

}  // namespace
}  // namespace velmora::library
