// Portal rules against their targets:
//   - rule 0 interpreted on the title-page fixtures: at most 1.2x the compiled workers on the same page;
//   - an XPath results rule (items, title, link, poster) on a 2 MB results page: under 20 ms (the HTML
//     parse of a whole 2 MB page alone takes longer: see htmlParseFloor2MB; a results section cut with
//     `between` is how a rule stays under it, see xpathResultsSectionOn2MB);
//   - loading 50 rule files from disk: under 10 ms.
// Run: build/release/bench/rules_bench (the ratio is read from the paired Compiled/Interpreted lines).

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include "rules/BuiltinRule.h"
#include "rules/Extraction.h"
#include "rules/RuleLoader.h"
#include "scrape/AppState.h"
#include "scrape/PageWorkers.h"
#include "scrape/Sinks.h"
#include "scrape/WorkerContext.h"
#include "support/TitlePages.h"

namespace {

using velmora::Text;

const Text kTitleAddress = "http://portal.test/title/1.html";

Text fixture(int which) {
    using namespace velmora::testing;
    switch (which) {
        case 0:
            return episodePage(numberedEntries(40, "ep.test"));
        case 1:
            return tilePage(numberedEntries(12, "tiles.test"));
        default:
            return sourcePage({"a.test/1", "b.test/2", "c.test/3"}, {"d.test/4"});
    }
}

const char* fixtureName(int which) {
    return which == 0 ? "numbered40" : which == 1 ? "tiles12" : "sources3";
}

// Keeps the rows, as the program's sink does (it copies each to post it to the window), so that both
// sides of the comparison end with the rows in hand.
class KeepingSink : public velmora::scrape::EpisodeSink {
public:
    void appendRow(const Text& label, const Text& address) override {
        kept.emplace_back(label, address);
        ++rows;
    }
    std::vector<std::pair<Text, Text>> kept;
    std::size_t rows = 0;
};

// The compiled chain as the program runs it, with the later workers run in turn on this thread: the
// fetch hands over the page, the sink counts.
void compiledChain(benchmark::State& state) {
    const Text page = fixture(static_cast<int>(state.range(0)));
    auto sink = std::make_shared<KeepingSink>();
    std::deque<std::function<void()>> workers;
    velmora::scrape::WorkerServices services;
    services.fetchPage = [&page](const Text&) { return page; };
    services.episodes = sink;
    services.startThread = [&workers](std::function<void()> task) {
        workers.push_back(std::move(task));
        return true;
    };
    const auto context = velmora::scrape::WorkerContext::create(std::make_shared<velmora::scrape::AppState>(),
                                                                std::move(services));
    for (auto _ : state) {
        sink->kept.clear();
        velmora::scrape::parseEpisodePage(context, kTitleAddress);
        while (!workers.empty()) {
            auto worker = std::move(workers.front());
            workers.pop_front();
            worker();
        }
    }
    state.SetLabel(fixtureName(static_cast<int>(state.range(0))));
    state.counters["rows"] = static_cast<double>(sink->rows) / static_cast<double>(state.iterations());
    context->shutDown(std::chrono::seconds(1));
}

void interpretedRuleZero(benchmark::State& state) {
    const Text page = fixture(static_cast<int>(state.range(0)));
    const velmora::rules::Rule rule = velmora::rules::builtinRule();
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto result = velmora::rules::readEpisodes(rule, page, kTitleAddress);
        rows += result.rows.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(fixtureName(static_cast<int>(state.range(0))));
    state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}

BENCHMARK(compiledChain)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(interpretedRuleZero)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

const char* kResultsRule = R"~(format = 1
[portal]
id = "grid"
name = "Grid"
[hosts]
site = "grid.test"
[search]
url = "http://{site}/s?q={title}"
[results]
items = { xpath = "//div[contains(concat(' ', @class, ' '), ' result ')]" }
title = { xpath = "string(.//h3)" }
link = { xpath = ".//a/@href" }
poster = { xpath = ".//img/@src" }
[[episodes.layouts]]
address = { xpath = "//a/@href" }
)~";

// A results grid of about 2 MB: a header, then cards of a title, a link and a poster.
std::string resultsPage() {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Results</title></head><body>"
        "<main class='grid'>\n";
    for (int i = 0; page.size() < 2 * 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        page += "  <div class=\"card result\" data-id=\"" + n + "\">\n    <a class=\"cover\" href=\"/title/" +
                n + ".html\"><img src=\"/poster/" + n + ".jpg\" alt=\"\" loading=\"lazy\"></a>\n    <h3>第" +
                n + "号 标题 Title " + n + "</h3>\n    <p class=\"meta\">2026 · 剧集 · 24集</p>\n  </div>\n";
    }
    return page + "</main></body></html>\n";
}

void xpathResultsOn2MB(benchmark::State& state) {
    const auto loaded = velmora::rules::loadRule(kResultsRule, "grid.toml");
    if (!loaded.rule) {
        state.SkipWithError("the results rule does not load");
        return;
    }
    const std::string page = resultsPage();
    std::size_t candidates = 0;
    for (auto _ : state) {
        const auto results = velmora::rules::readResults(*loaded.rule, page, "http://grid.test/s?q=x");
        candidates = results.candidates.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["bytes"] = static_cast<double>(page.size());
    state.counters["candidates"] = static_cast<double>(candidates);
}

BENCHMARK(xpathResultsOn2MB)->Unit(benchmark::kMillisecond);

// A 2 MB page whose results are a small part of it, as on a portal that surrounds one grid of 48 hits
// with recommendations: the same rule on the whole page (arg 0) and with a between cut to the grid as
// its results section (arg 1). Both must find the same candidates.
std::string pageWithGridOf48() {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Results</title></head><body>"
        "<main class='grid'>\n";
    std::string aside = "</main>\n<aside class='more'>\n";
    for (int i = 0; page.size() + aside.size() < 2 * 1024 * 1024; ++i) {
        const std::string n = std::to_string(i);
        std::string& to = i < 48 ? page : aside;
        to += "  <div class=\"card" + std::string(i < 48 ? " result" : "") + "\" data-id=\"" + n +
              "\">\n    <a class=\"cover\" href=\"/title/" + n + ".html\"><img src=\"/poster/" + n +
              ".jpg\" alt=\"\" loading=\"lazy\"></a>\n    <h3>第" + n + "号 标题 Title " + n +
              "</h3>\n    <p class=\"meta\">2026 · 剧集 · 24集</p>\n  </div>\n";
    }
    return page + aside + "</aside></body></html>\n";
}

void xpathResultsSectionOn2MB(benchmark::State& state) {
    std::string text = kResultsRule;
    if (state.range(0) == 1) {
        const std::string at = "[results]\n";
        text.insert(text.find(at) + at.size(), "section = { between = [\"<main\", \"</main>\"] }\n");
    }
    const auto loaded = velmora::rules::loadRule(text, "grid.toml");
    if (!loaded.rule) {
        state.SkipWithError("the results rule does not load");
        return;
    }
    const std::string page = pageWithGridOf48();
    std::size_t candidates = 0;
    for (auto _ : state) {
        const auto results = velmora::rules::readResults(*loaded.rule, page, "http://grid.test/s?q=x");
        candidates = results.candidates.size();
        benchmark::DoNotOptimize(results);
    }
    if (candidates != 48) {
        state.SkipWithError("the results rule did not find the 48 hits");
    }
    state.SetLabel(state.range(0) == 1 ? "section" : "whole page");
    state.counters["bytes"] = static_cast<double>(page.size());
    state.counters["candidates"] = static_cast<double>(candidates);
}

BENCHMARK(xpathResultsSectionOn2MB)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The floor under the results rule: libxml2's HTML parse of the same page and one query over it.
void htmlParseFloor2MB(benchmark::State& state) {
    std::string error;
    const auto count = velmora::rules::Extractor::xpath("count(//div)", {}, false, error);
    const std::string page = resultsPage();
    for (auto _ : state) {
        const auto found = count->apply(velmora::rules::Scope::viewOf(page, false));
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(htmlParseFloor2MB)->Unit(benchmark::kMillisecond);

// 50 rule files on disk: rule 0 and the results rule in turn.
void load50RuleFiles(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "velmora-rules-bench";
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(folder / ("rule" + std::to_string(i) + ".toml"));
        std::ofstream(files.back(), std::ios::binary)
            << (i % 2 == 0 ? std::string(velmora::rules::kBuiltinRuleText) : std::string(kResultsRule));
    }
    for (auto _ : state) {
        std::size_t loadedRules = 0;
        for (const auto& file : files) {
            loadedRules += velmora::rules::loadRuleFile(file).rule ? 1 : 0;
        }
        if (loadedRules != files.size()) {
            state.SkipWithError("a rule file did not load");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(load50RuleFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
