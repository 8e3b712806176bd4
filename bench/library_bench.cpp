// The watch library's costs on the program's UI thread. Targets: a save through LibraryWorker costs the
// caller at most 0.5 ms (the write itself runs on the worker); opening a library of 10,000 episodes
// adds at most 10 ms to start-up, and reading the 50 most recent titles for the menu takes well under
// 20 ms.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "library/LibraryWorker.h"
#include "library/OpenLibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora::library;

constexpr int kTitles = 500;
constexpr int kEpisodesPerTitle = 20;  // 10,000 episodes

// A temporary folder for the run, removed at the end.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "velmora-library-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    fs::path file(const char* name) const { return path_ / name / "library.sqlite3"; }

private:
    fs::path path_;
};

BenchFolder& folder() {
    static BenchFolder instance;
    return instance;
}

// Titles of the portal's length in GBK bytes, labels like 第12集, addresses of a real line's length.
PositionUpdate episodeUpdate(int title, int episode, std::int64_t at) {
    return PositionUpdate{
        "\xC7\xE0\xCA\xAF\xCF\xEF " + std::to_string(title),
        "\xB5\xDA" + std::to_string(episode + 1) + "\xBC\xAF",
        "https://v.example.com/play/" + std::to_string(title) + "-" + std::to_string(episode) + ".m3u8",
        episode % kLineCount,
        612.5,
        1440,
        false,
        at};
}

// The 10,000-episode library, made once: saved in one job each, as the program saves them.
const fs::path& bigLibrary() {
    static const fs::path file = [] {
        const fs::path made = folder().file("big");
        auto opened = openLibrary(made);
        std::int64_t at = 1700000000;
        for (int episode = 0; episode < kEpisodesPerTitle; ++episode) {
            for (int title = 0; title < kTitles; ++title)
                opened.library->save(episodeUpdate(title, episode, at++));
        }
        return made;
    }();
    return file;
}

void BM_WorkerSaveOnCallerThread(benchmark::State& state) {
    auto opened = openLibrary(folder().file("worker"));
    LibraryWorker worker(std::move(opened.library));
    std::int64_t at = 1700000000;
    for (auto _ : state) {
        state.PauseTiming();
        PositionUpdate update = episodeUpdate(static_cast<int>(at % 50), static_cast<int>(at % 20), at);
        ++at;
        state.ResumeTiming();
        worker.save(std::move(update));
    }
    worker.flush(std::chrono::minutes(1));  // after the timed loop
}
BENCHMARK(BM_WorkerSaveOnCallerThread)->Unit(benchmark::kMicrosecond);

// The write itself, on the worker's thread: one transaction of two upserts.
void BM_LibrarySave(benchmark::State& state) {
    auto opened = openLibrary(folder().file("direct"));
    std::int64_t at = 1700000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            opened.library->save(episodeUpdate(static_cast<int>(at % 50), static_cast<int>(at % 20), at)));
        ++at;
    }
}
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMicrosecond);

void BM_OpenTenThousandEpisodes(benchmark::State& state) {
    const fs::path& file = bigLibrary();
    for (auto _ : state) {
        auto opened = openLibrary(file);
        benchmark::DoNotOptimize(opened.library.get());
    }
}
BENCHMARK(BM_OpenTenThousandEpisodes)->Unit(benchmark::kMillisecond);

void BM_RecentTitles50OfTenThousandEpisodes(benchmark::State& state) {
    auto opened = openLibrary(bigLibrary());
    for (auto _ : state) {
        auto titles = opened.library->recentTitles(50);
        if (titles.size() != 50)
            state.SkipWithError("expected 50 titles");
        benchmark::DoNotOptimize(titles.data());
    }
}
BENCHMARK(BM_RecentTitles50OfTenThousandEpisodes)->Unit(benchmark::kMillisecond);

void BM_OpenAndRecentTitles50(benchmark::State& state) {
    const fs::path& file = bigLibrary();
    for (auto _ : state) {
        auto opened = openLibrary(file);
        auto titles = opened.library->recentTitles(50);
        benchmark::DoNotOptimize(titles.data());
    }
}
BENCHMARK(BM_OpenAndRecentTitles50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
