// The worker thread: saves are queued and written in order off the caller's thread, flush waits for
// them, and the end drains the queue so no save is lost at close.

#include "library/LibraryWorker.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "DamagedLibrary.h"
#include "TempFolder.h"
#include "base/Log.h"
#include "library/OpenLibrary.h"

namespace velmora::library {
namespace {

class RecordingLog : public base::LogSink {
public:
    RecordingLog() { base::bindLog(this); }
    ~RecordingLog() override { base::bindLog(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;
    bool enabled(base::LogArea /*area*/, base::LogLevel level) const override {
        return level == base::LogLevel::Warning;
    }
    void write(base::LogArea /*area*/, base::LogLevel /*level*/, std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(message);
    }
    bool has(std::string_view part) {
        std::lock_guard lock(mutex_);
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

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

// A write that holds the worker's thread from its start until release(), so that work queues behind it.
class HeldWrite {
public:
    explicit HeldWrite(LibraryWorker& worker) : gate_(std::make_shared<Gate>()) {
        worker.write([gate = gate_](Library&) {
            std::unique_lock lock(gate->mutex);
            gate->started = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, [&] { return gate->released; });
        });
        std::unique_lock lock(gate_->mutex);
        gate_->changed.wait(lock, [&] { return gate_->started; });
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    ~HeldWrite() { release(); }
    void release() {
        {
            std::lock_guard lock(gate_->mutex);
            gate_->released = true;
        }
        gate_->changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool started = false;
        bool released = false;
    };
    std::shared_ptr<Gate> gate_;
};

TEST(LibraryWorker, FlushGivesUpAtItsTimeoutWhileAJobIsStillRunning) {
    test::TempFolder folder;
    auto opened = openLibrary(folder.libraryFile());
    LibraryWorker worker(std::move(opened.library));
    HeldWrite held(worker);
    EXPECT_FALSE(worker.flush(std::chrono::milliseconds(20)));
    held.release();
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

// Only each episode's latest position matters: saves of one episode still queued are merged, and a
// close that cannot wait drops what is left with a log line naming the count.
TEST(LibraryWorker, QueuedSavesOfAnEpisodeMergeAndAnAbandonedQueueIsDroppedWithALogLine) {
    test::TempFolder folder;
    RecordingLog log;
    auto opened = openLibrary(folder.libraryFile());
    LibraryWorker worker(std::move(opened.library));
    HeldWrite held(worker);
    for (const auto& [episode, position] : {std::pair{"A", 10}, {"B", 20}, {"A", 30}, {"A", 40}}) {
        worker.save({"T", episode, "a", 0, static_cast<double>(position), 100, false, 1700000000});
    }
    worker.abandon();
    held.release();
    EXPECT_TRUE(worker.flush(std::chrono::seconds(10)));
    EXPECT_TRUE(log.has("stays locked: dropped 2 queued saves and 0 other jobs"));
}

// Another program holds the write lock when the window closes: the save waiting for it gives up at
// the abandon instead of after the 5 s busy time-out, so the end follows at once.
TEST(LibraryWorker, AnAbandonedSaveStopsWaitingForALockedFile) {
    test::TempFolder folder;
    auto opened = openLibrary(folder.libraryFile());
    auto worker = std::make_unique<LibraryWorker>(std::move(opened.library));
    SQLite::Database other(folder.libraryFile().string(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    worker->save({"T", "1", "a", 0, 10, 100, false, 1700000000});
    EXPECT_FALSE(worker->flush(std::chrono::milliseconds(200)));
    worker->abandon();
    auto ended = std::async(std::launch::async, [&worker] { worker.reset(); });
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    ended.wait();
    other.exec("ROLLBACK");
    EXPECT_EQ(other.execAndGet("SELECT count(*) FROM episodes").getInt(), 0);
}

// A save that finds the file damaged tells the program once, with SQLite's reason.
TEST(LibraryWorker, ADamagedFileIsToldOnce) {
    test::TempFolder folder;
    ASSERT_EQ(test::makeDamagedLibrary(folder.libraryFile()), "");
    auto opened = openLibrary(folder.libraryFile());
    ASSERT_NE(opened.library, nullptr) << opened.message;
    std::mutex mutex;
    std::vector<std::string> told;
    LibraryWorker worker(std::move(opened.library));
    worker.onDamage([&](const std::string& reason) {
        std::lock_guard lock(mutex);
        told.push_back(reason);
    });
    worker.save({"T", "1", "a", 0, 10, 100, false, 1700000000});
    worker.save({"T", "2", "a", 0, 10, 100, false, 1700000001});
    ASSERT_TRUE(worker.flush(std::chrono::seconds(10)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, (std::vector<std::string>{"database disk image is malformed"}));
}

}  // namespace
}  // namespace velmora::library
