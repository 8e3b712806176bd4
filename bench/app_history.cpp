// The watch history's costs on the program's UI thread:
//   (a) a player report handled: the signed console line parsed (PlayerControl) and passed to the
//       recorder, which records (a queue push onto the library's worker) or not. Target: a recorded
//       report costs at most 0.5 ms.
//   (b) the main window with a library of 10,000 episodes beside an empty one: construction to shown
//       (the library opens off the UI thread; target: at most 10 ms more than with an empty library),
//       and shown to the 最近观看： group filled (target: within 20 ms).
// Run under QT_QPA_PLATFORM=offscreen; every file goes into a temporary XDG_DATA_HOME.

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/RollerMenu.h"
#include "app/WatchHistory.h"
#include "app/playback/PositionRecorder.h"
#include "app/web/PagePlayerControl.h"
#include "hosts/HostConfig.h"
#include "library/LibraryWorker.h"
#include "library/OpenLibrary.h"

namespace {

namespace fs = std::filesystem;
using velmora::library::PositionUpdate;

fs::path makeFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

fs::path benchRoot() {
    static const fs::path root = makeFolder("velmora-history-bench");
    return root;
}

void BM_ReportRecorded(benchmark::State& state) {
    auto opened = velmora::library::openLibrary(benchRoot() / "report" / "library.sqlite3");
    velmora::library::LibraryWorker worker(std::move(opened.library));
    QWebEnginePage page;
    velmora::app::PagePlayerControl control(&page);
    auto now = std::chrono::steady_clock::time_point{};
    velmora::app::PositionRecorder recorder(
        [&worker](PositionUpdate update) { worker.save(std::move(update)); }, [&now] { return now; });
    QObject::connect(&control, &velmora::app::PlayerControl::stateReported,
                     [&recorder](const velmora::app::VideoState& video) { recorder.report(video); });
    recorder.begin(
        {.title = std::string(40, 'T'), .episode = "12", .address = std::string(80, 'a'), .line = 1}, false);
    // Lines signed as the script signs them: the secret is at the end of the installed source.
    const QString source =
        page.scripts().find(QStringLiteral("velmora-player-control")).value(0).sourceCode();
    const QString secret = source.mid(source.lastIndexOf(QLatin1String("(\"")) + 2, 32);
    const QString prefix = QStringLiteral("velmora-player %1 ").arg(secret);
    const bool recordEach = state.range(0) != 0;
    double position = 0;
    for (auto _ : state) {
        position += 0.25;
        now += recordEach ? std::chrono::seconds(5) : std::chrono::milliseconds(250);
        const QString line =
            prefix + QStringLiteral(R"({"doc":"0123456789abcdef0123456789abcdef","event":)"
                                    R"("timeupdate","top":false,"position":%1,"duration":)"
                                    R"(1440,"paused":false,"ended":false,"rate":1,"ready":4})")
                         .arg(position);
        benchmark::DoNotOptimize(control.takeConsoleMessage(line));
    }
    worker.flush(std::chrono::seconds(30));
}
BENCHMARK(BM_ReportRecorded)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A library of titles x 20 episodes, made once per size.
fs::path libraryFolder(int episodes) {
    const fs::path data = benchRoot() / ("data-" + std::to_string(episodes));
    if (fs::exists(data)) {
        return data;
    }
    auto opened = velmora::library::openLibrary(data / "velmora" / "library.sqlite3");
    std::int64_t at = 1700000000;
    for (int i = 0; i < episodes; ++i) {
        opened.library->save({.title = "title " + std::to_string(i / 20),
                              .episode = std::to_string(i % 20 + 1),
                              .address = "http://127.0.0.1:1/play/" + std::to_string(i) + ".html",
                              .line = 1,
                              .position = 612.5,
                              .duration = 1440,
                              .at = at++});
    }
    return data;
}

void BM_WindowWithLibrary(benchmark::State& state) {
    const int episodes = static_cast<int>(state.range(0));
    const int expected = episodes == 0 ? 0 : std::min(50, episodes / 20);
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(libraryFolder(episodes).string()));
    velmora::hosts::HostConfig hosts;
    hosts.searchHost = hosts.mainHost = "127.0.0.1:1";
    hosts.lineHosts.fill("127.0.0.1:1");
    double fillMs = 0;
    int runs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        velmora::app::Program program(hosts);
        program.window().show();
        const qint64 shownNs = clock.nsecsElapsed();
        velmora::app::RollerMenu* menu =
            program.window().findChild<velmora::app::RollerMenu*>(QStringLiteral("卷帘式菜单1"));
        while (menu->itemCount(velmora::app::MainWindow::kRecentGroup) < expected ||
               (expected == 0 && !program.window().history().available())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        fillMs += static_cast<double>(clock.nsecsElapsed() - shownNs) / 1e6;
        ++runs;
        state.SetIterationTime(static_cast<double>(shownNs) / 1e9);
        program.window().close();
    }
    state.counters["shown_to_group_ms"] = runs > 0 ? fillMs / runs : 0;
}
BENCHMARK(BM_WindowWithLibrary)
    ->ArgName("episodes")
    ->Arg(0)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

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
