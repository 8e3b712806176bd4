// A search across portals read by rules, in the program's own pieces (RuleSearches on its threads, the
// CandidatePanel on the UI thread, offscreen) against the in-process sample portals:
//   (a) 全部 across the two sample portals (the built-in portal as rule 0, and 青柚影视). Target: the first
//       candidates shown within 100 ms of the faster portal's answer. Counter: shown minus the faster
//       portal's search run alone on a plain thread just before (the same requests and extraction).
//   (b) the longest stall of the UI thread while (a)'s candidates and posters arrive (target: none over
//       33 ms), by a 1 ms timer's largest gap.
//   (c) 20 enabled portals of which 5 never answer (a server that accepts and holds every request):
//       the other 15 portals' candidates all shown, the 5 marked silent at their time limit (2 s here),
//       and the UI thread's longest stall over the whole search.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "PumpUntil.h"
#include "app/portals/CandidatePanel.h"
#include "app/portals/RuleSearches.h"
#include "loopback/LoopbackServer.h"
#include "portals/PortalSearch.h"
#include "rules/BuiltinRule.h"
#include "rules/RuleLoader.h"
#include "sample-portal/Portal.h"
#include "sample-portal/QingyouPortal.h"
#include "text/CodePage.h"

namespace {

using Clock = std::chrono::steady_clock;
using velmora::app::CandidatePanel;
using velmora::app::FoundCandidate;
using velmora::app::RulePortal;
using velmora::app::RuleSearches;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string qingyouText() {
    QFile file(QStringLiteral(VELMORA_BUILD_ROOT "/data/portals/qingyou.toml"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::abort();
    }
    return file.readAll().toStdString();
}

// The qingyou rule under another id, its site at host.
RulePortal qingyouAt(const std::string& id, const std::string& host) {
    std::string text = qingyouText();
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos) {
            std::abort();
        }
        text.replace(at, from.size(), to);
    };
    replace("id = \"qingyou\"", "id = \"" + id + "\"");
    replace("site = \"127.0.0.1:28388\"", "site = \"" + host + "\"");
    replace("min_interval_ms = 200", "min_interval_ms = 0");
    velmora::rules::LoadedRule loaded = velmora::rules::loadRule(text, id + ".toml");
    if (!loaded.rule) {
        std::abort();
    }
    return {id,
            QString::fromStdString(id),
            std::make_shared<const velmora::rules::Rule>(std::move(*loaded.rule)),
            {}};
}

// The UI thread's largest gap between two ticks of a 1 ms timer, while it runs.
class StallMeter {
public:
    StallMeter() {
        last_ = Clock::now();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            worst_ = std::max(worst_, std::chrono::duration<double, std::milli>(now - last_).count());
            last_ = now;
        });
        timer_.start(1);
    }
    double worstMs() const { return worst_; }

private:
    QTimer timer_;
    Clock::time_point last_;
    double worst_ = 0;
};

const velmora::Text kTitle = velmora::text::utf8ToGbk("雪原追光");

void BM_AllAcrossTheTwoSamplePortals(benchmark::State& state) {
    velmora::portal::Portal first;
    velmora::portal::QingyouPortal second;
    velmora::hosts::HostConfig hosts;
    hosts.searchHost = first.host();
    hosts.mainHost = first.host();
    std::vector<RulePortal> portals{
        {"builtin",
         QStringLiteral("内置网站"),
         std::make_shared<const velmora::rules::Rule>(velmora::rules::builtinRule(hosts)),
         {}},
        qingyouAt("qingyou", second.host())};
    RuleSearches searches;
    CandidatePanel panel;
    panel.resize(656, 632);
    panel.show();
    double overMs = 0;
    double worstStall = 0;
    for (auto _ : state) {
        // The faster portal's answer, alone on a plain thread.
        double alone = 1e9;
        for (const RulePortal& portal : portals) {
            const auto started = Clock::now();
            std::thread([&] {
                const auto fetcher = velmora::rules::networkFetcher();
                velmora::portals::searchPortal(*portal.rule, *fetcher, kTitle);
            }).join();
            alone = std::min(alone, msSince(started));
        }
        double firstShown = -1;
        int answered = 0;
        panel.begin({QStringLiteral("内置网站"), QStringLiteral("青柚影视")});
        QMetaObject::Connection found =
            QObject::connect(&searches, &RuleSearches::candidatesFound,
                             [&](quint64, int portal, const QList<FoundCandidate>& candidates) {
                                 panel.addCandidates(portal, candidates);
                                 ++answered;
                             });
        QMetaObject::Connection posters =
            QObject::connect(&searches, &RuleSearches::posterLoaded,
                             [&](quint64, int portal, int candidate, const QByteArray& image) {
                                 panel.setPoster(portal, candidate, image);
                             });
        StallMeter stalls;
        const auto started = Clock::now();
        searches.search(portals, kTitle);
        velmora::bench::pumpUntil(
            [&] {
                if (firstShown < 0 && answered > 0) {
                    firstShown = msSince(started);
                }
                return answered == 2;
            },
            std::chrono::seconds(10));
        // The posters too (three candidates): they arrive after the candidates.
        velmora::bench::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        QObject::disconnect(found);
        QObject::disconnect(posters);
        overMs = std::max(overMs, firstShown - alone);
        worstStall = std::max(worstStall, stalls.worstMs());
        state.SetIterationTime(firstShown / 1000.0);
    }
    state.counters["shown_after_faster_answer_ms"] = overMs;
    state.counters["worst_ui_stall_ms"] = worstStall;
}
BENCHMARK(BM_AllAcrossTheTwoSamplePortals)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TwentyPortalsFiveSilent(benchmark::State& state) {
    velmora::portal::QingyouPortal answering;
    velmora::loopback::LoopbackServer silent(
        [](const velmora::loopback::Request&, velmora::loopback::Connection& c) {
            while (!c.stopping() && !c.peerClosed()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    const std::string silentHost = "127.0.0.1:" + std::to_string(silent.port());
    std::vector<RulePortal> portals;
    for (int i = 0; i < 20; ++i) {
        portals.push_back(qingyouAt("p" + std::to_string(i), i % 4 == 3 ? silentHost : answering.host()));
    }
    constexpr auto kLimit = std::chrono::milliseconds(2000);
    RuleSearches searches;
    searches.setTimeLimit(kLimit);
    CandidatePanel panel;
    panel.resize(656, 632);
    panel.show();
    double lastShownMs = 0;
    double silentMarkedMs = 0;
    double worstStall = 0;
    int shownPortals = 0;
    int silentPortals = 0;
    for (auto _ : state) {
        QStringList names;
        for (const RulePortal& portal : portals) {
            names.append(portal.name);
        }
        panel.begin(names);
        int shown = 0;
        int marked = 0;
        StallMeter stalls;
        const auto started = Clock::now();
        QMetaObject::Connection found =
            QObject::connect(&searches, &RuleSearches::candidatesFound,
                             [&](quint64, int portal, const QList<FoundCandidate>& candidates) {
                                 panel.addCandidates(portal, candidates);
                                 ++shown;
                                 lastShownMs = std::max(lastShownMs, msSince(started));
                             });
        QMetaObject::Connection quiet =
            QObject::connect(&searches, &RuleSearches::portalSilent, [&](quint64, int portal) {
                panel.setPortalState(portal, QStringLiteral("没有回应"));
                ++marked;
                silentMarkedMs = std::max(silentMarkedMs, msSince(started));
            });
        searches.search(portals, kTitle);
        velmora::bench::pumpUntil([&] { return shown + marked == 20; }, std::chrono::seconds(10));
        QObject::disconnect(found);
        QObject::disconnect(quiet);
        shownPortals = shown;
        silentPortals = marked;
        worstStall = std::max(worstStall, stalls.worstMs());
        state.SetIterationTime(msSince(started) / 1000.0);
    }
    state.counters["portals_shown"] = shownPortals;
    state.counters["portals_marked_silent"] = silentPortals;
    state.counters["last_candidates_ms"] = lastShownMs;
    state.counters["silent_marked_ms"] = silentMarkedMs;
    state.counters["worst_ui_stall_ms"] = worstStall;
}
BENCHMARK(BM_TwentyPortalsFiveSilent)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
