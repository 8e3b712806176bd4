// The real program against the sample portal on loopback:
//   (a) process start to the main window shown with both roller-menu groups filled (a fresh process per
//       run: this binary started again, running runProgram exactly as main() does);
//   (b) search click to the first and to the last row of the 40-episode title (in this process);
//   (c) resident memory of the program and its Qt WebEngine processes after ten searches (a fresh
//       process per run).
// Medians over repetitions. Run through bench/app_bench.sh, which sets up Chromium's flags.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PumpUntil.h"
#include "TemporaryXdgHome.h"
#include "app/EpisodeList.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/RollerMenu.h"
#include "hosts/HostConfig.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kChildMode = "VELMORA_BENCH_CHILD";
constexpr const char* kFortyEpisodes = "青石巷的春天";
constexpr auto kLimit = std::chrono::seconds(60);

velmora::portal::Portal& portal() {
    static velmora::portal::Portal instance;
    return instance;
}

// Points every host the program reads at the portal; children inherit the environment.
void exportPortalHosts() {
    setenv("VELMORA_SEARCH_HOST", portal().host().c_str(), 1);
    setenv("VELMORA_MAIN_HOST", portal().host().c_str(), 1);
    for (int line = 1; line < velmora::portal::kLineCount; ++line) {
        const std::string name = "VELMORA_LINE" + std::to_string(line) + "_HOST";
        setenv(name.c_str(), portal().lineHost(line).c_str(), 1);
    }
}

// Until done() holds; a 2 ms tick sees a condition set by another thread within a couple of milliseconds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit) {
    return velmora::bench::pumpUntil(done, limit, std::chrono::milliseconds(2));
}

template <typename T>
T* control(const velmora::app::MainWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

void search(velmora::app::MainWindow& window, const std::string& title) {
    control<QLineEdit>(window, "编辑框1")->setText(QString::fromStdString(title));
    control<QPushButton>(window, "按钮1")->click();
}

int expectedRows(const std::string& title) {
    const velmora::portal::CatalogueTitle* entry = velmora::portal::findTitleByName(title);
    return entry != nullptr ? entry->parts : 0;
}

// Searches title and waits until its rows are all there and its worker chain has ended.
bool searchAndSettle(velmora::app::MainWindow& window, const std::string& title) {
    auto* list = control<velmora::app::EpisodeList>(window, "超级列表框1");
    search(window, title);
    return pumpUntil([&] { return list->rowCount() == expectedRows(title); }) &&
           window.workers()->waitIdle(kLimit);
}

// --- memory ------------------------------------------------------------------------------------------

long statusKb(int pid, const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
        }
    }
    return 0;
}

std::vector<int> descendants(int root) {
    std::multimap<int, int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    std::vector<int> found;
    std::vector<int> pending{root};
    while (!pending.empty()) {
        const int pid = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it) {
            found.push_back(it->second);
            pending.push_back(it->second);
        }
    }
    return found;
}

// --- the child process: runProgram as main() runs it, watched through its started hook --------------

int runChild(int argc, char** argv) {
    const std::string mode = std::getenv(kChildMode);
    return velmora::app::runProgram(argc, argv, [&mode](velmora::app::MainWindow& window) {
        auto* menu = control<velmora::app::RollerMenu>(window, "卷帘式菜单1");
        const bool filled = pumpUntil([&] {
            return window.windowHandle() != nullptr && window.windowHandle()->isExposed() &&
                   menu->itemCount(0) > 0 && menu->itemCount(1) > 0;
        });
        if (mode == "start") {
            std::printf("%s\n", filled ? "ready" : "failed");
        } else {
            const auto started = Clock::now();
            bool settled = filled;
            int done = 0;
            for (const velmora::portal::CatalogueTitle& title : velmora::portal::catalogue()) {
                if (done == 10 || !settled) {
                    break;
                }
                if (title.parts > 0) {
                    settled = searchAndSettle(window, title.name);
                    ++done;
                }
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            const int self = static_cast<int>(getpid());
            long childrenRss = 0;
            long pss = statusKb(self, "smaps_rollup", "Pss:");
            for (const int pid : descendants(self)) {
                childrenRss += statusKb(pid, "status", "VmRSS:");
                pss += statusKb(pid, "smaps_rollup", "Pss:");
            }
            std::printf("%s %ld %ld %ld %f\n", settled && done == 10 ? "memory" : "failed",
                        statusKb(self, "status", "VmRSS:"), childrenRss, pss, seconds);
        }
        std::fflush(stdout);
        // Closed from the loop, so that closing the last window ends it.
        QTimer::singleShot(0, &window, &QWidget::close);
    });
}

// Starts this binary in a child mode and returns its first line of output; elapsed gets the time from
// just before the start to that line.
std::string runChildProcess(const char* mode, double& elapsed) {
    setenv(kChildMode, mode, 1);
    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    char* const args[] = {const_cast<char*>(self.c_str()), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    unsetenv(kChildMode);
    std::string line;
    char c = 0;
    while (spawned == 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Drain the rest so the child never blocks on a full pipe, then reap it.
    while (read(out[0], &c, 1) == 1) {
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0) {
        waitpid(pid, &status, 0);
    }
    return line;
}

// --- benchmarks --------------------------------------------------------------------------------------

void BM_StartToMenuFilled(benchmark::State& state) {
    for (auto _ : state) {
        double elapsed = 0;
        if (runChildProcess("start", elapsed) != "ready") {
            state.SkipWithError("the program did not fill its menu");
            break;
        }
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_StartToMenuFilled)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One program in this process for the search timings, built as runProgram builds it.
struct InProcessProgram {
    velmora::app::Program program{velmora::hosts::hostConfigFromEnvironment()};

    InProcessProgram() { program.window().show(); }
};

// Made on first use, destroyed by main() while the application object still exists.
std::unique_ptr<InProcessProgram>& inProcessProgram() {
    static std::unique_ptr<InProcessProgram> program;
    return program;
}

void BM_SearchClickToRows(benchmark::State& state) {
    if (!inProcessProgram()) {
        inProcessProgram() = std::make_unique<InProcessProgram>();
    }
    velmora::app::MainWindow& window = inProcessProgram()->program.window();
    auto* list = control<velmora::app::EpisodeList>(window, "超级列表框1");
    const int rows = expectedRows(kFortyEpisodes);
    // Chromium's renderer for the loader view starts with the first search: not part of the timing.
    if (!searchAndSettle(window, kFortyEpisodes)) {
        state.SkipWithError("warm-up search did not complete");
        return;
    }
    double firstRowMs = 0;
    for (auto _ : state) {
        control<QLineEdit>(window, "编辑框1")->setText(QString::fromUtf8(kFortyEpisodes));
        const auto start = Clock::now();
        control<QPushButton>(window, "按钮1")->click();
        const bool first = pumpUntil([&] { return list->rowCount() >= 1; });
        const auto firstAt = Clock::now();
        const bool last = pumpUntil([&] { return list->rowCount() == rows; });
        const auto lastAt = Clock::now();
        if (!first || !last) {
            state.SkipWithError("rows did not arrive");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(lastAt - start).count());
        firstRowMs += std::chrono::duration<double, std::milli>(firstAt - start).count();
        window.workers()->waitIdle(kLimit);
    }
    state.counters["first_row_ms"] = benchmark::Counter(firstRowMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SearchClickToRows)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_MemoryAfterTenSearches(benchmark::State& state) {
    for (auto _ : state) {
        double elapsed = 0;
        std::istringstream report(runChildProcess("memory", elapsed));
        std::string tag;
        long selfKb = 0;
        long childrenKb = 0;
        long pssKb = 0;
        double searchSeconds = 0;
        report >> tag >> selfKb >> childrenKb >> pssKb >> searchSeconds;
        if (tag != "memory") {
            state.SkipWithError("the ten searches did not complete");
            break;
        }
        state.SetIterationTime(searchSeconds);
        state.counters["rss_program_MB"] = static_cast<double>(selfKb) / 1024;
        state.counters["rss_webengine_MB"] = static_cast<double>(childrenKb) / 1024;
        state.counters["rss_total_MB"] = static_cast<double>(selfKb + childrenKb) / 1024;
        state.counters["pss_total_MB"] = static_cast<double>(pssKb) / 1024;
    }
}
BENCHMARK(BM_MemoryAfterTenSearches)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(kChildMode) != nullptr) {
        return runChild(argc, argv);
    }
    const velmora::bench::TemporaryXdgHome home;
    if (!portal().listening()) {
        std::fprintf(stderr, "app_bench: the sample portal did not start\n");
        return 1;
    }
    exportPortalHosts();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    inProcessProgram().reset();
    return 0;
}
