// Keeping on watching, on the real window (offscreen) against the in-process sample portal's demo lines:
//   (a) a player key to the video's change as the page reports it back: Right to the seek, ] to the new
//       playback rate; the video in the page (主线路1) and in a cross-origin frame (备用线路2). Target: at
//       most 50 ms.
//   (b) the video's end to the next episode's line page requested, with the shortest countdown that
//       shows (1 s): the figure is the time beyond the countdown. Target: at most 100 ms.
//   (c) a double-click on a line that refuses connections (主线路3) to the next line's page requested.
//       Target: at most 500 ms. And a line that accepts and never answers to the next line's page
//       requested: the 15 s limit.
// Run through bench/app_keep_watching.sh, which sets up Chromium's flags and a temporary XDG home.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "PumpUntil.h"
#include "TemporaryXdgHome.h"
#include "app/EpisodeList.h"
#include "app/MainWindow.h"
#include "app/PlaybackLineTable.h"
#include "app/Program.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "hosts/HostConfig.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Portal.h"
#include "settings/Settings.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::app::MainWindow;
using velmora::app::PlayerControl;
using velmora::app::VideoState;
constexpr auto kLimit = std::chrono::seconds(60);
constexpr const char* kTitle = "机关猫少女";
constexpr int kRows = 12;
constexpr int kPageLine = 1;
constexpr int kSilentLine = 2;
constexpr int kDownLine = 3;
constexpr int kBadGatewayLine = 4;
constexpr int kShortLine = 5;

velmora::portal::Portal& portal() {
    static velmora::portal::Portal instance(
        velmora::portal::PortalOptions{.lineBehaviours = velmora::portal::kDemoLineBehaviours});
    return instance;
}

// Accepts and holds every request without an answer.
velmora::loopback::LoopbackServer& silentLine() {
    static velmora::loopback::LoopbackServer server(
        [](const velmora::loopback::Request&, velmora::loopback::Connection& connection) {
            while (!connection.stopping() && !connection.peerClosed()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    return server;
}

velmora::hosts::HostConfig portalHosts() {
    velmora::hosts::HostConfig hosts;
    hosts.searchHost = portal().host();
    hosts.mainHost = portal().host();
    for (int line = 0; line < velmora::portal::kLineCount; ++line) {
        hosts.lineHosts.at(static_cast<std::size_t>(line)) = portal().lineHost(line);
    }
    // A silent service in place of the portal's line 2.
    hosts.lineHosts.at(kSilentLine) = "127.0.0.1:" + std::to_string(silentLine().port());
    return hosts;
}

// A 1 ms tick: the figures are a few milliseconds.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kLimit) {
    return velmora::bench::pumpUntil(done, limit, std::chrono::milliseconds(1));
}

template <typename T>
T* control(const MainWindow& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
}

struct Watching {
    velmora::app::Program program{portalHosts()};
    MainWindow& window = program.window();
    velmora::app::EpisodeList* list = control<velmora::app::EpisodeList>(window, "超级列表框1");

    Watching() {
        window.show();
        velmora::settings::Settings settings = window.settings();
        settings.nextEpisodeCountdown = 1;
        window.applySettings(settings);
    }

    PlayerControl& player() {
        return static_cast<velmora::app::PlayerPage*>(
                   control<velmora::app::HtmlView>(window, "超文本浏览框2")->page())
            ->playerControl();
    }

    bool searched() {
        if (list->rowCount() == kRows) {
            return true;
        }
        control<QLineEdit>(window, "编辑框1")->setText(QString::fromUtf8(kTitle));
        control<QPushButton>(window, "按钮1")->click();
        return pumpUntil([&] { return list->rowCount() == kRows; });
    }

    // Plays row on line through the window's own double-click handler, with line as the chosen one.
    void play(int line, int row) {
        control<QLineEdit>(window, "编辑框2")
            ->setText(velmora::app::PlaybackLineTable(portalHosts()).prefix(line));
        list->selectRow(row);
        window.onEpisodeDoubleClicked();
    }

    bool playing() {
        return pumpUntil([&] { return player().hasVideo() && player().state().duration > 0; });
    }

    void key(int key) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.focusWidget();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
};

std::unique_ptr<Watching>& watching() {
    static std::unique_ptr<Watching> instance;
    if (!instance) {
        instance = std::make_unique<Watching>();
    }
    return instance;
}

// Time from a key press to the report of what it changed (event), alternating two keys.
void keyToVideo(benchmark::State& state, int line, int firstKey, int secondKey, const char* event) {
    Watching& w = *watching();
    if (!w.searched()) {
        state.SkipWithError("no rows");
        return;
    }
    w.play(line, 0);
    if (!w.playing()) {
        state.SkipWithError("the video did not play");
        return;
    }
    w.player().pause();
    w.player().seek(300);
    pumpUntil([&] { return w.player().state().paused && w.player().state().position == 300; });
    std::atomic<bool> seen = false;
    const QMetaObject::Connection watch =
        QObject::connect(&w.player(), &PlayerControl::stateReported, [&](const VideoState& video) {
            if (video.event == QLatin1String(event)) {
                seen = true;
            }
        });
    bool first = true;
    for (auto _ : state) {
        seen = false;
        const auto start = Clock::now();
        w.key(first ? firstKey : secondKey);
        if (!pumpUntil([&] { return seen.load(); }, std::chrono::seconds(5))) {
            state.SkipWithError("no report of the change");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        first = !first;
    }
    QObject::disconnect(watch);
}

void BM_SeekKeyInThePage(benchmark::State& state) {
    keyToVideo(state, kPageLine, Qt::Key_Right, Qt::Key_Left, "seeked");
}
void BM_SeekKeyInAFrame(benchmark::State& state) {
    keyToVideo(state, velmora::portal::kFramedLine, Qt::Key_Right, Qt::Key_Left, "seeked");
}
void BM_RateKeyInThePage(benchmark::State& state) {
    keyToVideo(state, kPageLine, Qt::Key_BracketRight, Qt::Key_Backspace, "ratechange");
}
void BM_RateKeyInAFrame(benchmark::State& state) {
    keyToVideo(state, velmora::portal::kFramedLine, Qt::Key_BracketRight, Qt::Key_Backspace, "ratechange");
}

// The end of the short line's video to the next row's page requested; the figure is past the countdown.
void BM_EndToNextEpisodeRequested(benchmark::State& state) {
    Watching& w = *watching();
    if (!w.searched()) {
        state.SkipWithError("no rows");
        return;
    }
    Clock::time_point endedAt;
    bool ended = false;
    int row = 0;
    for (auto _ : state) {
        w.play(kShortLine, row);
        if (!w.playing()) {
            state.SkipWithError("the video did not play");
            break;
        }
        ended = false;
        const QMetaObject::Connection watch =
            QObject::connect(&w.player(), &PlayerControl::stateReported, [&](const VideoState& video) {
                if (video.ended && !ended) {
                    ended = true;
                    endedAt = Clock::now();
                }
            });
        w.player().seek(w.player().state().duration - 0.2);
        const std::size_t before = portal().linePageRequestCount(kShortLine);
        const bool moved = pumpUntil([&] { return ended; }) &&
                           pumpUntil([&] { return portal().linePageRequestCount(kShortLine) > before; });
        const auto requestedAt = Clock::now();
        QObject::disconnect(watch);
        if (!moved) {
            state.SkipWithError("the next episode was not requested");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(requestedAt - endedAt).count() - 1.0);
        row = (row + 2) % (kRows - 1);
    }
}

// A double-click on a line to the next line's page requested.
void lineToNextLine(benchmark::State& state, int line, int next) {
    Watching& w = *watching();
    if (!w.searched()) {
        state.SkipWithError("no rows");
        return;
    }
    int row = 0;
    for (auto _ : state) {
        const std::size_t before = portal().linePageRequestCount(next);
        const auto start = Clock::now();
        w.play(line, row);
        if (!pumpUntil([&] { return portal().linePageRequestCount(next) > before; })) {
            state.SkipWithError("the next line was not requested");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        row = (row + 1) % kRows;
    }
}

void BM_RefusedLineToNextLine(benchmark::State& state) {
    lineToNextLine(state, kDownLine, kBadGatewayLine);
}
// The silent line's next is the refused one, which the portal cannot count: the figure ends at the 502
// line after it, the limit plus one refused hop.
void BM_SilentLineToNextLine(benchmark::State& state) {
    lineToNextLine(state, kSilentLine, kBadGatewayLine);
}

BENCHMARK(BM_SeekKeyInThePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SeekKeyInAFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RateKeyInThePage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RateKeyInAFrame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(21)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EndToNextEpisodeRequested)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RefusedLineToNextLine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SilentLineToNextLine)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
    const velmora::bench::TemporaryXdgHome home;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    if (!portal().listening() || !silentLine().listening()) {
        std::fprintf(stderr, "app_keep_watching: the sample portal did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    watching().reset();
    return 0;
}
