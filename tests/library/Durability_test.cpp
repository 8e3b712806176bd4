// Writers that die or run at once: a process killed while it writes keeps every committed record and a
// sound file; two connections writing at the same time lose nothing.

#include <set>
#include <string>
#include <thread>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "library/OpenLibrary.h"

namespace velmora::library {
namespace {

namespace fs = std::filesystem;

PositionUpdate numbered(const std::string& writer, int n) {
    return PositionUpdate{"title " + writer,
                          "episode " + std::to_string(n),
                          "addr " + std::to_string(n),
                          n % kLineCount,
                          static_cast<double>(n),
                          10000,
                          false,
                          1000 + n};
}

// The child writes numbered records, reporting each commit on a pipe, until it is killed mid-loop.
TEST(Durability, AWriterKilledWithSigkillKeepsEveryCommittedRecord) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    ASSERT_EQ(openLibrary(file).outcome, OpenOutcome::Created);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto opened = openLibrary(file);
        if (!opened.library)
            _exit(3);
        for (int n = 0;; ++n) {
            // Each save rewrites the title's row too, so the kill may land in either table's write.
            if (!opened.library->save(numbered("k", n)))
                _exit(4);
            if (write(pipeFds[1], &n, sizeof n) != sizeof n)
                _exit(5);
        }
    }
    close(pipeFds[1]);
    // Wait for 300 commits, then kill whatever the child is doing.
    int committed = -1;
    for (int n = 0; n < 300; ++n) {
        ASSERT_EQ(read(pipeFds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own with status " << status;
    // Commits the child reported after our 300th read and before the kill count as well.
    int later = 0;
    while (read(pipeFds[0], &later, sizeof later) == static_cast<ssize_t>(sizeof later))
        committed = later;
    close(pipeFds[0]);

    auto reopened = openLibrary(file);
    ASSERT_EQ(reopened.outcome, OpenOutcome::Opened) << reopened.message;
    const auto history = reopened.library->history();
    ASSERT_GE(history.size(), static_cast<std::size_t>(committed + 1));
    ASSERT_LE(history.size(), static_cast<std::size_t>(committed + 2));  // the one in flight may be in
    for (int n = 0; n <= committed; ++n) {
        const auto record = reopened.library->episode("title k", "episode " + std::to_string(n));
        ASSERT_TRUE(record.has_value()) << n;
        EXPECT_EQ(record->address, "addr " + std::to_string(n));
        EXPECT_DOUBLE_EQ(record->position, n);
    }
    reopened.library.reset();
    SQLite::Database raw(file.string());
    EXPECT_EQ(raw.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

// Two connections, each on its own thread, write 200 records at the same time; the busy time-out and
// the write transactions make each wait its turn instead of failing.
TEST(Durability, TwoConnectionsWritingAtOnceLoseNothing) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    auto first = openLibrary(file);
    auto second = openLibrary(file);
    ASSERT_NE(first.library, nullptr);
    ASSERT_NE(second.library, nullptr);

    auto writeAll = [](Library& library, const std::string& writer, int& failures) {
        for (int n = 0; n < 200; ++n)
            failures += library.save(numbered(writer, n)) ? 0 : 1;
    };
    int failuresA = 0;
    int failuresB = 0;
    std::thread a(writeAll, std::ref(*first.library), "a", std::ref(failuresA));
    std::thread b(writeAll, std::ref(*second.library), "b", std::ref(failuresB));
    a.join();
    b.join();
    EXPECT_EQ(failuresA, 0);
    EXPECT_EQ(failuresB, 0);

    const auto history = first.library->history();
    EXPECT_EQ(history.size(), 400u);
    std::set<std::string> keys;
    for (const auto& record : history)
        keys.insert(record.title + "|" + record.episode);
    EXPECT_EQ(keys.size(), 400u);
    EXPECT_EQ(keys.count("title a|episode 199"), 1u);
    EXPECT_EQ(keys.count("title b|episode 0"), 1u);
    EXPECT_EQ(second.library->recentTitles().size(), 2u);
}

// The same across processes (the program and velmora-cli): file locks, not one process's mutexes.
TEST(Durability, TwoProcessesWritingAtOnceLoseNothing) {
    test::TempFolder folder;
    const fs::path file = folder.libraryFile();
    ASSERT_EQ(openLibrary(file).outcome, OpenOutcome::Created);
    auto parent = openLibrary(file);
    ASSERT_NE(parent.library, nullptr);

    int startFds[2];
    ASSERT_EQ(pipe(startFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(startFds[1]);
        auto opened = openLibrary(file);
        char go = 0;
        if (!opened.library || read(startFds[0], &go, 1) != 1)
            _exit(3);
        for (int n = 0; n < 200; ++n) {
            if (!opened.library->save(numbered("b", n)))
                _exit(4);
        }
        _exit(0);
    }
    close(startFds[0]);
    // Both start writing together: the child on the byte, the parent right after sending it.
    ASSERT_EQ(write(startFds[1], "g", 1), 1);
    close(startFds[1]);
    int failures = 0;
    for (int n = 0; n < 200; ++n)
        failures += parent.library->save(numbered("a", n)) ? 0 : 1;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(failures, 0);

    const auto history = parent.library->history();
    EXPECT_EQ(history.size(), 400u);
    EXPECT_EQ(parent.library->watchedEpisodes("title a").size(), 200u);
    EXPECT_EQ(parent.library->watchedEpisodes("title b").size(), 200u);
    const auto child199 = parent.library->episode("title b", "episode 199");
    ASSERT_TRUE(child199.has_value());
    EXPECT_EQ(child199->address, "addr 199");
}

}  // namespace
}  // namespace velmora::library
