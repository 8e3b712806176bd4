// How soon the real program shows its window, how long its UI thread ever stops answering, and what an
// evening of episodes costs it in memory.
//   (a) process start to the main window mapped and to its first paint, beside a plain Qt Widgets
//       window (bench_plain_window) started in the same run, and process start to both roller-menu
//       groups filled. Targets: at most 1.5x the plain window mapped, 2x painted;
//       The same mapped figure for the executable that ships, watched from outside (MapWatch.h);
//   (b) the longest UI-thread stall, as the lateness of a 10 ms timer on the UI thread once the window is
//       mapped (what the thread spent before, building the window, is reported beside it as
//       before_map_ms), in four cases:
//       start-up against a portal that accepts connections and never answers, beside start-up against
//       a portal that answers at once (the same figure without the waiting); a search whose poster
//       takes 4 s; a search whose page holds 50,000 divs; list pages of 1.5 million titles each (over
//       the program's page limit, so refused) and of 600,000 titles each (the most that fit under it),
//       both arriving after Qt WebEngine's start so that the figure is theirs alone. Target for the
//       two start-up cases: at most 33 ms (two frames). And the first search of a run, which makes the
//       first page and so starts Qt WebEngine;
//   (c) the main process's private memory (Private_Clean + Private_Dirty of smaps_rollup; PSS swings
//       with the other processes that map the same libraries) over 50 episodes of the sample portal's
//       short line (6-second videos) that follow each other after a 1 s countdown: at the tenth
//       episode's end, its growth per episode from there on (target: at most 0.1 MB), and 10 s after
//       the last one (target: within 10 MB of the tenth); the same for the dirty part alone, which other
//       processes cannot move (see privateMemory). VELMORA_BENCH_EPISODES plays fewer.
// Every run is a fresh process: this binary started again, running runProgram exactly as main() does,
// with the probe below watching its UI thread from the moment the application object exists. Medians
// over repetitions. Run through bench/app_responsiveness.sh; with VELMORA_BENCH_TRACE set, each child
// prints every new longest stall and when it ended, to find the moment that costs.

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef VELMORA_PROGRAM_FILE
#include "MapWatch.h"
#endif
#include "PumpUntil.h"
#include "TemporaryXdgHome.h"
#include "app/EpisodeList.h"
#include "app/LineWindow.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/RollerMenu.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPort.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/PngImage.h"
#include "sample-portal/Portal.h"
#include "sample-portal/PortalPages.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kChildMode = "VELMORA_BENCH_CHILD";
// Searched to warm the loader's renderer up, then the title each search case measures.
constexpr const char* kWarmUpTitle = "青石巷的春天";
constexpr const char* kMeasuredTitle = "海港灯塔";
constexpr int kBigPageDivs = 50000;
constexpr const char* kChildTitles = "VELMORA_BENCH_TITLES";
constexpr auto kSlowPoster = 4s;
constexpr auto kLimit = 120s;

// --- the site the program runs against ---------------------------------------------------------------

enum class SiteMode { Quick, Silent, SlowPoster, BigPage, HugeLists };

// How long the huge list pages keep the program waiting: past the start of Qt WebEngine, whose own
// stall is the silent-portal case's figure, and well inside the program's 5 s limit for a page.
constexpr auto kHugeListDelay = 3s;

std::string hugeListPage(const char* prefix, int titles) {
    std::string page = "<html><body><ul>\r\n";
    page.reserve(static_cast<std::size_t>(titles) * 48);
    for (int i = 1; i <= titles; ++i) {
        page += "<li><span class=\"s1\">";
        page += prefix;
        page += std::to_string(i);
        page += "</span>\r\n</li>\r\n";
    }
    return page + "</ul></body></html>\r\n";
}

// The sample portal's pages for list, search, title and poster, served with the case's misbehaviour.
class Site {
public:
    explicit Site(SiteMode mode, int listTitles = 0)
        : mode_(mode),
          server_([this](const velmora::loopback::Request& request,
                         velmora::loopback::Connection& connection) { serve(request, connection); }) {
        if (mode_ == SiteMode::HugeLists) {
            tvList_ = hugeListPage("剧集", listTitles);
            animeList_ = hugeListPage("动漫", listTitles);
        } else {
            tvList_ = velmora::portal::listPage(velmora::portal::Group::TvSeries);
            animeList_ = velmora::portal::listPage(velmora::portal::Group::Anime);
        }
    }
    std::string host() const { return server_.baseUrl().substr(std::string("http://").size()); }
    bool listening() const { return server_.listening(); }

private:
    void serve(const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
        using velmora::portal::CatalogueTitle;
        velmora::loopback::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        const bool list = request.path == "/dianshi/list.php" || request.path == "/dongman/list";
        if (list && mode_ == SiteMode::Silent) {
            while (!connection.stopping()) {
                std::this_thread::sleep_for(50ms);
            }
            return;
        }
        // The program asks for the two pages one after the other: only the first waits.
        if (list && mode_ == SiteMode::HugeLists && request.path == "/dianshi/list.php") {
            holdBack(connection, kHugeListDelay);
        }
        if (list) {
            response.body = request.path == "/dongman/list" ? animeList_ : tvList_;
        } else if (request.path == "/index.php") {
            const std::string keyword = request.queryValue("kw");
            const CatalogueTitle* title = velmora::portal::findTitleByName(keyword);
            response.body = velmora::portal::searchPage(title, keyword);
            if (mode_ == SiteMode::BigPage && keyword == kMeasuredTitle) {
                std::string divs;
                for (int i = 0; i < kBigPageDivs; ++i) {
                    const std::string n = std::to_string(i);
                    divs += "<div class=\"item i" + n + "\" id=\"d" + n + "\" title=\"entry " + n +
                            "\">Entry " + n + " <span>with a little text to make it weigh</span></div>\r\n";
                }
                response.body.insert(response.body.find("<body>") + 6, divs);
            }
        } else if (const CatalogueTitle* title = titleOfPath(request.path, false)) {
            response.body = velmora::portal::titlePage(*title, host(), "utf-8");
        } else if (const CatalogueTitle* poster = titleOfPath(request.path, true)) {
            if (mode_ == SiteMode::SlowPoster && poster->name == kMeasuredTitle) {
                holdBack(connection, kSlowPoster);
            }
            response.headers = {{"Content-Type", "image/png"}};
            response.body = velmora::portal::posterPng(poster->id);
        } else {
            response.status = 404;
            response.reason = "Not Found";
        }
        connection.respond(response);
    }

    // Waits before answering, but not past the server's stop.
    static void holdBack(velmora::loopback::Connection& connection, Clock::duration span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until && !connection.stopping()) {
            std::this_thread::sleep_for(20ms);
        }
    }

    static const velmora::portal::CatalogueTitle* titleOfPath(const std::string& path, bool poster) {
        for (const velmora::portal::CatalogueTitle& title : velmora::portal::catalogue()) {
            if (path == (poster ? velmora::portal::posterPath(title) : velmora::portal::titlePath(title))) {
                return &title;
            }
        }
        return nullptr;
    }

    SiteMode mode_;
    std::string tvList_;
    std::string animeList_;
    velmora::loopback::LoopbackServer server_;
};

// --- the child: the program with a probe on its UI thread --------------------------------------------

Clock::time_point processStart() {
    static const Clock::time_point start = Clock::now();
    return start;
}

// A 10 ms timer on the UI thread: its longest lateness since the last reset is the longest time the
// thread did not get to its events.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (now - last_ - 10ms > worst_) {
                worst_ = now - last_ - 10ms;
                if (std::getenv("VELMORA_BENCH_TRACE") != nullptr) {
                    std::fprintf(stderr, "stall %.1f ms ending at %.0f ms\n",
                                 std::chrono::duration<double, std::milli>(worst_).count(),
                                 std::chrono::duration<double, std::milli>(now - processStart()).count());
                }
            }
            last_ = now;
        });
        last_ = Clock::now();
        timer_.start();
    }
    void reset() { worst_ = {}; }
    // Counts from now on afresh; returns the longest stall until now (the one in progress included).
    double restart() {
        const auto now = Clock::now();
        const double before =
            std::max(std::chrono::duration<double, std::milli>(now - last_ - 10ms).count(), worstMs());
        last_ = now;
        worst_ = {};
        return before;
    }
    double worstMs() const { return std::chrono::duration<double, std::milli>(worst_).count(); }

private:
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration worst_{};
};

StallProbe*& probe() {
    static StallProbe* instance = nullptr;
    return instance;
}

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

double msSinceStart() {
    return std::chrono::duration<double, std::milli>(Clock::now() - processStart()).count();
}

// Reports the first expose of a top-level window (it is mapped) and its first paint, once the paint has
// been flushed.
class FirstPaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!mapped_ && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            mapped_ = true;
            report("mapped " + std::to_string(msSinceStart()));
            // A stall is the window on screen not answering: what came before its mapping (the
            // program building it) is the start-up figure's, reported on its own.
            if (probe() != nullptr) {
                report("premap " + std::to_string(probe()->restart()));
            }
        }
        if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            painted_ = true;
            QTimer::singleShot(0, [] { report("painted " + std::to_string(msSinceStart())); });
        }
        return false;
    }

private:
    bool mapped_ = false;
    bool painted_ = false;
};

// Starts with the application object, before the program builds its window.
void startProbes() {
    if (std::getenv(kChildMode) == nullptr) {
        return;
    }
    probe() = new StallProbe;
    qApp->installEventFilter(new FirstPaintWatch);
}
Q_COREAPP_STARTUP_FUNCTION(startProbes)

// The stall probe's timer wakes the loop every 10 ms: no tick of its own.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit) {
    return velmora::bench::pumpUntil(done, limit);
}

void pumpFor(std::chrono::milliseconds span) {
    pumpUntil([] { return false; }, span);
}

template <typename T>
T* control(const velmora::app::MainWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

bool searchForRows(velmora::app::MainWindow& window, const char* title,
                   std::chrono::milliseconds limit = kLimit) {
    auto* list = control<velmora::app::EpisodeList>(window, "超级列表框1");
    const velmora::portal::CatalogueTitle* entry = velmora::portal::findTitleByName(title);
    control<QLineEdit>(window, "编辑框1")->setText(QString::fromUtf8(title));
    control<QPushButton>(window, "按钮1")->click();
    return pumpUntil([&] { return list->rowCount() == entry->parts; }, limit);
}

bool menuFilled(const velmora::app::MainWindow& window, int items) {
    auto* menu = control<velmora::app::RollerMenu>(window, "卷帘式菜单1");
    return menu->itemCount(0) >= items && menu->itemCount(1) >= items;
}

// --- an evening: episodes that follow each other by themselves ------------------------------------

// 备用线路1 of the sample portal: its videos end after 6 seconds.
constexpr int kEveningLine = 5;
constexpr const char* kEveningTitle = "机关猫少女";
constexpr const char* kChildEpisodes = "VELMORA_BENCH_EPISODES";
constexpr int kEpisodes = 50;
// How long the program sits idle after its last episode before its memory is read again.
constexpr auto kAfterPlayback = 10s;

// This process's private memory in kB: what the other processes that map the same libraries do not
// change, unlike PSS; and of it the dirty part alone. The clean part still moves with them: a library
// page only this process has touched counts as private, and as shared once another process maps the
// same library (measured: 17 MB of libQt6WebEngineCore's text went from shared to private and back
// while other programs on the machine started and ended).
struct PrivateMemory {
    long totalKb = 0;
    long dirtyKb = 0;
};

PrivateMemory privateMemory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    PrivateMemory memory;
    std::string line;
    while (std::getline(rollup, line)) {
        const bool dirty = line.starts_with("Private_Dirty:");
        if (dirty || line.starts_with("Private_Clean:")) {
            const long kb = std::atol(line.c_str() + line.find(':') + 1);
            memory.totalKb += kb;
            memory.dirtyKb += dirty ? kb : 0;
        }
    }
    return memory;
}

std::string memoryText(const PrivateMemory& memory) {
    return std::to_string(memory.totalKb) + " " + std::to_string(memory.dirtyKb);
}

// Plays the title's episodes on the short line from the first row on, each following the one before
// after a 1 s countdown; past the last row a double-click starts the first again, as a viewer would.
// Reports the private memory at each episode's end, and once more a while after the last one.
bool playAnEvening(velmora::app::MainWindow& window) {
    const char* wanted = std::getenv(kChildEpisodes);
    const int episodes = wanted != nullptr ? std::max(1, std::atoi(wanted)) : kEpisodes;
    velmora::settings::Settings settings = window.settings();
    settings.nextEpisode = true;
    settings.nextEpisodeCountdown = 1;
    window.applySettings(settings);
    // The line as a viewer picks it: in the line window, confirmed, the confirmation not shown.
    window.setMessagePrompt([](const QString&) {});
    window.onLineLinkPressed();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* lines = qobject_cast<velmora::app::LineWindow*>(top)) {
            lines->findChild<QComboBox*>(QStringLiteral("组合框1"))->setCurrentIndex(kEveningLine);
            lines->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
            lines->close();
        }
    }
    if (!searchForRows(window, kEveningTitle)) {
        return false;
    }
    auto* list = control<velmora::app::EpisodeList>(window, "超级列表框1");
    auto* view = control<velmora::app::HtmlView>(window, "超文本浏览框2");
    velmora::app::PlayerControl& player = view->player()->playerControl();
    const auto playFirst = [&] {
        list->selectRow(0);
        window.onEpisodeDoubleClicked();
    };
    int ended = 0;
    bool endSeen = false;
    const QMetaObject::Connection watch = QObject::connect(
        &player, &velmora::app::PlayerControl::stateReported, [&](const velmora::app::VideoState& video) {
            if (!video.ended) {
                endSeen = false;
                return;
            }
            if (endSeen) {
                return;
            }
            endSeen = true;
            ++ended;
            report("episode " + std::to_string(ended) + " " + memoryText(privateMemory()));
            if (ended == episodes) {
                // Runs before the window's own handler: nothing follows the last episode.
                settings.nextEpisode = false;
                window.applySettings(settings);
            }
            if (ended < episodes && list->selectedRow() == list->rowCount() - 1) {
                QTimer::singleShot(0, &window, playFirst);
            }
        });
    playFirst();
    const bool played = pumpUntil([&] { return ended >= episodes; }, std::chrono::seconds(episodes * 30));
    QObject::disconnect(watch);
    if (!played) {
        return false;
    }
    pumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(kAfterPlayback));
    report("stopped " + memoryText(privateMemory()));
    return true;
}

int runChild(int argc, char** argv) {
    const std::string mode = std::getenv(kChildMode);
    return velmora::app::runProgram(argc, argv, [&mode](velmora::app::MainWindow& window) {
        bool ok = true;
        if (mode == "start") {
            ok = pumpUntil([&] { return menuFilled(window, 1); });
            report("menu " + std::to_string(msSinceStart()));
        } else if (mode == "start-up") {
            // The whole start-up, then a few seconds of a program that waits for its list pages (or has
            // them already).
            pumpFor(3s);
            report("stall " + std::to_string(probe()->worstMs()));
        } else if (mode == "first-search") {
            // The first search, which makes the loader's page and so starts Qt WebEngine itself.
            ok = pumpUntil([&] { return menuFilled(window, 1); });
            pumpFor(300ms);
            probe()->reset();
            const bool rows = ok && searchForRows(window, kWarmUpTitle, 60s);
            pumpFor(300ms);
            report("stall " + std::to_string(probe()->worstMs()) + (rows ? " rows" : " norows"));
        } else if (mode == "evening") {
            ok = playAnEvening(window);
        } else if (mode == "huge") {
            // Start-up, then the list pages as they arrive. A menu that does not fill within the limit
            // (list pages the program refuses) still has its stall reported, marked as such.
            const int titles = std::atoi(std::getenv(kChildTitles));
            pumpFor(kHugeListDelay - 200ms);
            probe()->reset();
            const bool filled = pumpUntil([&] { return menuFilled(window, titles); }, 20s);
            report("filled " + std::to_string(msSinceStart()));
            pumpFor(500ms);
            report("stall " + std::to_string(probe()->worstMs()) + (filled ? " rows" : " norows"));
        } else {
            // The search cases: start-up and a first search (which starts the loader's renderer) are
            // not part of the figure.
            ok = pumpUntil([&] { return menuFilled(window, 1); }) && searchForRows(window, kWarmUpTitle) &&
                 window.workers()->waitIdle(kLimit);
            pumpFor(300ms);
            probe()->reset();
            // A search that never lists its rows still has its stall reported, marked as such.
            const bool rows = ok && searchForRows(window, kMeasuredTitle, 60s);
            pumpFor(300ms);
            report("stall " + std::to_string(probe()->worstMs()) + (rows ? " rows" : " norows"));
        }
        if (!ok) {
            report("failed");
        }
        QTimer::singleShot(0, &window, &QWidget::close);
    });
}

// --- the parent: starts children and reads their lines -----------------------------------------------

class Child {
public:
    Child(const std::string& program, const char* mode) {
        if (mode != nullptr) {
            setenv(kChildMode, mode, 1);
        }
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* const args[] = {const_cast<char*>(program.c_str()), nullptr};
        started_ = Clock::now();
        spawned_ = posix_spawn(&pid_, program.c_str(), &actions, nullptr, args, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        unsetenv(kChildMode);
        fd_ = out[0];
    }
    ~Child() {
        char c = 0;
        while (read(fd_, &c, 1) == 1) {
        }
        close(fd_);
        int status = 0;
        if (spawned_) {
            waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line the child prints, and the milliseconds from its start to that line; empty at its end.
    std::string nextLine(double& elapsedMs) {
        std::string line;
        char c = 0;
        while (spawned_ && read(fd_, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        return line;
    }

private:
    pid_t pid_ = 0;
    bool spawned_ = false;
    int fd_ = -1;
    Clock::time_point started_;
};

std::string self() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

void pointProgramAt(const Site& site) {
    setenv("VELMORA_SEARCH_HOST", site.host().c_str(), 1);
    setenv("VELMORA_MAIN_HOST", site.host().c_str(), 1);
}

// The lines a start prints, with the milliseconds from the spawn to each; 0 for a line that did not come.
struct StartLines {
    double mappedMs = 0;
    double paintedMs = 0;
    double menuMs = 0;
};

// Reads the child's lines until each of the wanted ones came (in any order: the menu may fill before
// the first paint) or the child ended.
StartLines readStart(Child& child, bool menu) {
    StartLines lines;
    while (lines.mappedMs == 0 || lines.paintedMs == 0 || (menu && lines.menuMs == 0)) {
        double at = 0;
        const std::string text = child.nextLine(at);
        if (text.empty()) {
            break;
        }
        (text.starts_with("mapped")    ? lines.mappedMs
         : text.starts_with("painted") ? lines.paintedMs
         : text.starts_with("menu")    ? lines.menuMs
                                       : at) = at;
    }
    return lines;
}

// A figure summed over the iterations, reported as their average.
benchmark::Counter perIteration(double sum) {
    return benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
}

std::string plainWindowFile() {
    return (std::filesystem::path(self()).parent_path() / "bench_plain_window").string();
}

void BM_StartToPainted(benchmark::State& state) {
    const Site site(SiteMode::Quick);
    pointProgramAt(site);
    const std::string plain = plainWindowFile();
    double plainMappedMs = 0;
    double plainPaintedMs = 0;
    double mappedMs = 0;
    double menuMs = 0;
    double mappedRatio = 0;
    double paintedRatio = 0;
    for (auto _ : state) {
        StartLines floor;
        {
            Child child(plain, nullptr);
            floor = readStart(child, false);
        }
        if (floor.mappedMs == 0 || floor.paintedMs == 0) {
            state.SkipWithError("the plain window did not map or paint");
            break;
        }
        Child child(self(), "start");
        const StartLines program = readStart(child, true);
        if (program.mappedMs == 0 || program.paintedMs == 0 || program.menuMs == 0) {
            state.SkipWithError("the program did not map, paint or fill its menu");
            break;
        }
        state.SetIterationTime(program.paintedMs / 1000);
        plainMappedMs += floor.mappedMs;
        plainPaintedMs += floor.paintedMs;
        mappedMs += program.mappedMs;
        menuMs += program.menuMs;
        mappedRatio += program.mappedMs / floor.mappedMs;
        paintedRatio += program.paintedMs / floor.paintedMs;
    }
    state.counters["mapped_ms"] = perIteration(mappedMs);
    state.counters["plain_mapped_ms"] = perIteration(plainMappedMs);
    state.counters["plain_painted_ms"] = perIteration(plainPaintedMs);
    state.counters["menu_filled_ms"] = perIteration(menuMs);
    state.counters["x_plain_mapped"] = perIteration(mappedRatio);
    state.counters["x_plain_painted"] = perIteration(paintedRatio);
}
BENCHMARK(BM_StartToPainted)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

#ifdef VELMORA_PROGRAM_FILE
// (a) for the executable that ships rather than this binary started again: exec to the X server mapping
// its window (MapNotify, watched from outside), beside the plain window measured the same way, one after
// the other. The program then ends at once.
void BM_ExecutableMapped(benchmark::State& state) {
    velmora::bench::MapWatch watch;
    if (!watch.ok()) {
        state.SkipWithError("no X display to watch");
        return;
    }
    const Site site(SiteMode::Quick);
    pointProgramAt(site);
    const std::string plain = plainWindowFile();
    double mappedMs = 0;
    double plainMappedMs = 0;
    double ratio = 0;
    for (auto _ : state) {
        const double floor = watch.mappedMs(plain, 10s);
        const double program = watch.mappedMs(VELMORA_PROGRAM_FILE, 10s);
        if (floor <= 0 || program <= 0) {
            state.SkipWithError("a window was not mapped");
            break;
        }
        state.SetIterationTime(program / 1000);
        mappedMs += program;
        plainMappedMs += floor;
        ratio += program / floor;
    }
    state.counters["mapped_ms"] = perIteration(mappedMs);
    state.counters["plain_mapped_ms"] = perIteration(plainMappedMs);
    state.counters["x_plain_mapped"] = perIteration(ratio);
}
BENCHMARK(BM_ExecutableMapped)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
#endif

// How a case's search or list pages must end for its stall to count.
enum class Rows { Listed, Refused, NotAsked };

void runStallCase(benchmark::State& state, SiteMode siteMode, const char* childMode, Rows rows,
                  int listTitles = 0) {
    const Site site(siteMode, listTitles);
    pointProgramAt(site);
    setenv(kChildTitles, std::to_string(listTitles).c_str(), 1);
    int withoutRows = 0;
    double filledMs = 0;
    double beforeMapMs = 0;
    for (auto _ : state) {
        Child program(self(), childMode);
        double elapsedMs = 0;
        std::string line;
        do {
            line = program.nextLine(elapsedMs);
            double premap = 0;
            if (std::sscanf(line.c_str(), "premap %lf", &premap) == 1) {
                beforeMapMs += premap;
            }
            if (line.starts_with("filled")) {
                filledMs += elapsedMs - std::chrono::duration<double, std::milli>(kHugeListDelay).count();
            }
        } while (!line.empty() && !line.starts_with("stall"));
        double stallMs = 0;
        if (line.empty() || std::sscanf(line.c_str(), "stall %lf", &stallMs) != 1 ||
            program.nextLine(elapsedMs) == "failed") {
            state.SkipWithError("the case did not complete");
            break;
        }
        // A search that broke early stalls little: its figure would look like a good one.
        if (rows == Rows::Listed && line.ends_with("norows")) {
            state.SkipWithError("the search or the menu came without its rows");
            break;
        }
        withoutRows += line.ends_with("norows") ? 1 : 0;
        state.SetIterationTime(stallMs / 1000);
    }
    state.counters["runs_without_rows"] = withoutRows;
    state.counters["before_map_ms"] = benchmark::Counter(beforeMapMs, benchmark::Counter::kAvgIterations);
    if (siteMode == SiteMode::HugeLists) {
        // From the list pages' answer to both groups filled (or to giving up on them).
        state.counters["filled_ms"] = benchmark::Counter(filledMs, benchmark::Counter::kAvgIterations);
    }
}

void BM_StallStartQuickPortal(benchmark::State& state) {
    runStallCase(state, SiteMode::Quick, "start-up", Rows::NotAsked);
}
void BM_StallStartSilentPortal(benchmark::State& state) {
    runStallCase(state, SiteMode::Silent, "start-up", Rows::NotAsked);
}
// Where the engine's start went: the first search makes the first page.
void BM_StallFirstSearch(benchmark::State& state) {
    runStallCase(state, SiteMode::Quick, "first-search", Rows::Listed);
}
void BM_StallSearchSlowPoster(benchmark::State& state) {
    runStallCase(state, SiteMode::SlowPoster, "search", Rows::Listed);
}
void BM_StallSearch50000Divs(benchmark::State& state) {
    runStallCase(state, SiteMode::BigPage, "search", Rows::Listed);
}
// The 1.5 million titles are over the page limit: refused on purpose, they fill no menu.
void BM_StallHugeListPages(benchmark::State& state) {
    const auto titles = static_cast<int>(state.range(0));
    runStallCase(state, SiteMode::HugeLists, "huge", titles > 600000 ? Rows::Refused : Rows::Listed, titles);
}
BENCHMARK(BM_StallStartQuickPortal)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StallStartSilentPortal)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StallFirstSearch)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StallSearchSlowPoster)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StallSearch50000Divs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StallHugeListPages)
    ->Arg(1500000)
    ->Arg(600000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// An evening of auto-advanced episodes against the sample portal: the program's private memory at the
// tenth episode's end, its growth per episode from there to the last, and after playback has stopped.
void BM_EveningMemory(benchmark::State& state) {
    const velmora::portal::Portal portal(
        velmora::portal::PortalOptions{.lineBehaviours = velmora::portal::kDemoLineBehaviours});
    if (!portal.listening()) {
        state.SkipWithError("the sample portal did not start");
        return;
    }
    setenv("VELMORA_SEARCH_HOST", portal.host().c_str(), 1);
    setenv("VELMORA_MAIN_HOST", portal.host().c_str(), 1);
    for (int line = 0; line < velmora::portal::kLineCount; ++line) {
        const std::string host = portal.lineHost(line);
        if (!host.empty()) {
            setenv(("VELMORA_LINE" + std::to_string(line) + "_HOST").c_str(), host.c_str(), 1);
        }
    }
    for (auto _ : state) {
        Child program(self(), "evening");
        std::vector<double> episodeMb;
        std::vector<double> episodeDirtyMb;
        double stoppedMb = 0;
        double stoppedDirtyMb = 0;
        double elapsedMs = 0;
        for (std::string line = program.nextLine(elapsedMs); !line.empty();
             line = program.nextLine(elapsedMs)) {
            int episode = 0;
            long kb = 0;
            long dirtyKb = 0;
            if (std::sscanf(line.c_str(), "episode %d %ld %ld", &episode, &kb, &dirtyKb) == 3) {
                episodeMb.push_back(static_cast<double>(kb) / 1024);
                episodeDirtyMb.push_back(static_cast<double>(dirtyKb) / 1024);
                if (std::getenv("VELMORA_BENCH_TRACE") != nullptr) {
                    std::fprintf(stderr, "episode %d: %.1f MB (dirty %.1f MB)\n", episode, episodeMb.back(),
                                 episodeDirtyMb.back());
                }
            } else if (std::sscanf(line.c_str(), "stopped %ld %ld", &kb, &dirtyKb) == 2) {
                stoppedMb = static_cast<double>(kb) / 1024;
                stoppedDirtyMb = static_cast<double>(dirtyKb) / 1024;
            }
        }
        constexpr std::size_t kTenth = 10;
        if (episodeMb.size() <= kTenth || stoppedMb == 0) {
            state.SkipWithError("the evening did not play through");
            break;
        }
        const auto after = static_cast<double>(episodeMb.size() - kTenth);
        const double tenth = episodeMb.at(kTenth - 1);
        const double tenthDirty = episodeDirtyMb.at(kTenth - 1);
        state.SetIterationTime(elapsedMs / 1000);
        state.counters["episodes"] = static_cast<double>(episodeMb.size());
        state.counters["first_mb"] = episodeMb.front();
        state.counters["tenth_mb"] = tenth;
        state.counters["last_mb"] = episodeMb.back();
        state.counters["mb_per_episode"] = (episodeMb.back() - tenth) / after;
        state.counters["stopped_minus_tenth_mb"] = stoppedMb - tenth;
        state.counters["dirty_tenth_mb"] = tenthDirty;
        state.counters["dirty_mb_per_episode"] = (episodeDirtyMb.back() - tenthDirty) / after;
        state.counters["dirty_stopped_minus_tenth_mb"] = stoppedDirtyMb - tenthDirty;
    }
    for (int line = 0; line < velmora::portal::kLineCount; ++line) {
        unsetenv(("VELMORA_LINE" + std::to_string(line) + "_HOST").c_str());
    }
}
BENCHMARK(BM_EveningMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
    processStart();
    if (std::getenv(kChildMode) != nullptr) {
        return runChild(argc, argv);
    }
    const velmora::bench::TemporaryXdgHome home;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
