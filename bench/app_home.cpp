// The home view's costs in the program (offscreen, temporary XDG folders):
//   (a) the main window built and shown with a library of 10,000 episodes (500 titles) and 500 followed
//       titles beside an empty library. Target: construction to shown at most 10 ms more than empty.
//       Counter: shown to the cards and the followed titles in the view.
//   (b) the program's follow check of 50 followed titles against the in-process sample portal: the
//       longest stall of the UI thread while it runs (target: none over 33 ms) and the shortest gap
//       between two requests the portal received (target: never under one second).
//   (c) a poster from the cache shown on the home view: from the view's request to the card holding it,
//       for 40 cards. Target: under 2 ms each.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "PumpUntil.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/WatchHistory.h"
#include "app/home/FollowWatcher.h"
#include "app/home/HomeView.h"
#include "app/home/PosterShelf.h"
#include "hosts/HostConfig.h"
#include "library/OpenLibrary.h"
#include "posters/PosterCache.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/PngImage.h"
#include "sample-portal/Portal.h"
#include "sample-portal/PortalPages.h"
#include "text/CodePage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path makeFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

fs::path benchRoot() {
    static const fs::path root = makeFolder("velmora-home-bench");
    return root;
}

void pointXdgAt(const fs::path& folder) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const fs::path path = folder / name;
        fs::create_directories(path);
        qputenv(name, QByteArray::fromStdString(path.string()));
    }
}

velmora::hosts::HostConfig unreachable() {
    velmora::hosts::HostConfig hosts;
    hosts.searchHost = hosts.mainHost = "127.0.0.1:1";
    hosts.lineHosts.fill("127.0.0.1:1");
    return hosts;
}

// 500 titles of 20 episodes each, and 500 followed titles; made once.
fs::path fullHome() {
    const fs::path folder = benchRoot() / "full";
    if (fs::exists(folder)) {
        return folder;
    }
    pointXdgAt(folder);
    auto opened = velmora::library::openLibrary(velmora::library::defaultLibraryFile());
    std::int64_t at = 1700000000;
    for (int i = 0; i < 10000; ++i) {
        opened.library->save({.title = "title " + std::to_string(i / 20),
                              .episode = std::to_string(i % 20 + 1),
                              .address = "http://127.0.0.1:1/play/" + std::to_string(i) + ".html",
                              .line = 1,
                              .position = 612.5,
                              .duration = 1440,
                              .at = at++});
    }
    for (int i = 0; i < 500; ++i) {
        opened.library->follow("followed " + std::to_string(i), 20, at++);
        opened.library->setListedCount("followed " + std::to_string(i), 20 + i % 3, at++);
    }
    return folder;
}

void BM_HomeWithLibrary(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    pointXdgAt(full ? fullHome()
                    : benchRoot() / ("empty-" + std::to_string(Clock::now().time_since_epoch().count())));
    const int cards = full ? static_cast<int>(velmora::app::kHomeCards) : 0;
    const int follows = full ? 500 : 0;
    double filledMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        velmora::app::Program program(unreachable());
        program.window().show();
        const qint64 shownNs = clock.nsecsElapsed();
        velmora::app::HomeView& home = program.window().home();
        velmora::bench::pumpUntil(
            [&] {
                return program.window().history().available() &&
                       home.cardsView()->model()->rowCount() == cards &&
                       home.followsView()->model()->rowCount() == follows;
            },
            std::chrono::seconds(30), std::chrono::milliseconds(1));
        filledMs += static_cast<double>(clock.nsecsElapsed() - shownNs) / 1e6;
        ++runs;
        state.SetIterationTime(static_cast<double>(shownNs) / 1e9);
        program.window().close();
    }
    state.counters["shown_to_filled_ms"] = runs > 0 ? filledMs / runs : 0;
}
BENCHMARK(BM_HomeWithLibrary)
    ->ArgName("full")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Every path a check can ask the portal for: the search page, the title pages and the posters.
std::vector<std::string> portalPaths() {
    std::vector<std::string> paths{"/index.php"};
    for (const auto& title : velmora::portal::catalogue()) {
        paths.push_back(velmora::portal::titlePath(title));
        paths.push_back(velmora::portal::posterPath(title));
    }
    return paths;
}

void BM_FollowCheck(benchmark::State& state) {
    velmora::portal::Portal portal;
    velmora::hosts::HostConfig hosts = unreachable();
    hosts.searchHost = hosts.mainHost = portal.host();
    for (auto _ : state) {
        pointXdgAt(benchRoot() / ("check-" + std::to_string(Clock::now().time_since_epoch().count())));
        {
            // 50 titles: the whole catalogue (one to four pages and a poster each) and unknown ones.
            auto opened = velmora::library::openLibrary(velmora::library::defaultLibraryFile());
            int followed = 0;
            for (const auto& title : velmora::portal::catalogue()) {
                opened.library->follow(velmora::text::utf8ToGbk(title.name), 0);
                ++followed;
            }
            for (; followed < 50; ++followed) {
                opened.library->follow("unknown " + std::to_string(followed), 0);
            }
        }
        velmora::app::Program program(hosts);
        program.window().show();
        velmora::bench::pumpUntil(
            [&] { return program.window().home().followsView()->model()->rowCount() == 50; },
            std::chrono::seconds(30), std::chrono::milliseconds(1));

        // The portal's requests, timed by a watcher that polls its counts every millisecond.
        const std::vector<std::string> paths = portalPaths();
        auto total = [&] {
            std::size_t sum = 0;
            for (const auto& path : paths) {
                sum += portal.requestCount(path);
            }
            return sum;
        };
        std::atomic<bool> watching{true};
        std::vector<Clock::time_point> requests;
        std::thread watcher([&] {
            std::size_t seen = total();
            while (watching) {
                const std::size_t now = total();
                for (; seen < now; ++seen) {
                    requests.push_back(Clock::now());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

        // The UI thread's longest gap between two ticks of a 1 ms timer while the round runs.
        double longestStallMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        bool ended = false;
        QObject::connect(&program.window().followWatcher(), &velmora::app::FollowWatcher::roundEnded,
                         [&ended](bool) { ended = true; });
        const auto started = Clock::now();
        sinceTick.start();
        ticker.start(1);
        if (!program.window().checkFollows()) {
            state.SkipWithError("the check did not start");
        }
        velmora::bench::pumpUntil([&] { return ended; }, std::chrono::minutes(5),
                                  std::chrono::milliseconds(1));
        ticker.stop();
        watching = false;
        watcher.join();
        double shortestGapMs = 1e9;
        for (std::size_t i = 1; i < requests.size(); ++i) {
            shortestGapMs =
                std::min(shortestGapMs,
                         std::chrono::duration<double, std::milli>(requests[i] - requests[i - 1]).count());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
        state.counters["requests"] = static_cast<double>(requests.size());
        state.counters["shortest_gap_ms"] = shortestGapMs;
        state.counters["longest_ui_stall_ms"] = longestStallMs;
        program.window().close();
    }
}
BENCHMARK(BM_FollowCheck)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_PosterOnHome(benchmark::State& state) {
    pointXdgAt(benchRoot() / "posters");
    constexpr int kCards = 40;
    const fs::path folder = benchRoot() / "posters" / "XDG_CACHE_HOME" / "velmora" / "posters";
    velmora::posters::PosterCache cache(folder);
    std::vector<velmora::library::EpisodeRecord> cards;
    for (int i = 0; i < kCards; ++i) {
        const std::string title = "title " + std::to_string(i);
        cache.put(title, velmora::portal::posterPng(title));
        cards.push_back(
            {.title = title, .episode = "3", .address = "a", .line = 1, .position = 100, .duration = 1440});
    }
    // The PNG reader is loaded once per process, on the first decode; that is not a poster's cost.
    const std::string warm = velmora::portal::posterPng("warm-up");
    QImage::fromData(reinterpret_cast<const uchar*>(warm.data()), static_cast<int>(warm.size()));
    double worstMs = 0;
    velmora::app::HomeView view;
    view.resize(656, 632);
    view.show();
    velmora::app::PosterShelf shelf(folder);
    QObject::connect(&shelf, &velmora::app::PosterShelf::loaded, &view, &velmora::app::HomeView::setPoster);
    int shown = 0;
    QObject::connect(&shelf, &velmora::app::PosterShelf::loaded, [&shown] { ++shown; });
    // The cards without their posters (the view's own request is left unanswered here: each poster is
    // asked for in turn below and timed from its request to its card holding it).
    view.setCards(cards);
    velmora::bench::pumpUntil([] { return false; }, std::chrono::milliseconds(50));
    int next = 0;
    for (auto _ : state) {
        const int before = shown;
        const QByteArray title =
            QByteArray::fromStdString(cards[static_cast<std::size_t>(next++ % kCards)].title);
        QElapsedTimer clock;
        clock.start();
        shelf.load(title);
        velmora::bench::pumpUntil([&] { return shown > before; }, std::chrono::seconds(30));
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_PosterOnHome)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(benchRoot(), error);
    return 0;
}
