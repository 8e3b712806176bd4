// The scraping hot path on a synthetic 2 MiB portal page: long CRLF lines of GBK markup, 2,000 episode
// links among many near-miss markers. Baselines: a plain std::string::find loop that finds the same
// entries, and the regular expression allTextsBetween stands for, through PCRE2 with and without JIT.

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "CaseFoldReference.h"
#include "RegexReference.h"
#include "text/CaseFoldedFind.h"
#include "text/CodePage.h"
#include "text/TextBetween.h"

namespace velmora::text {
namespace {

constexpr std::size_t kPageSize = 2 << 20;
constexpr int kEntries = 2000;
const Text kLeft = "<a href=\"/play/";
const Text kRight = ".html\"";
const Text kFooterLeft = "<div id=\"copyright\">";
const Text kFooterRight = "</div>";

Text chinese(std::mt19937& random, int characters) {
    Text text;
    for (int i = 0; i < characters; ++i) {
        text.push_back(static_cast<char>(std::uniform_int_distribution<int>(0xB0, 0xD7)(random)));
        text.push_back(static_cast<char>(std::uniform_int_distribution<int>(0xA1, 0xFE)(random)));
    }
    return text;
}

// Filler that resembles the rest of a portal page: near misses of the link marker ("<a href=\"/plan/",
// "<a href=\"/play" without the slash, "<a class="), quotes, tags and Chinese text.
Text filler(std::mt19937& random) {
    const int n = std::uniform_int_distribution<int>(0, 6)(random);
    switch (n) {
        case 0:
            return "<a href=\"/plan/" + std::to_string(random() % 100000) + ".htm\" title=\"" +
                   chinese(random, 6) + "\">" + chinese(random, 4) + "</a>";
        case 1:
            return "<a class=\"nav\" href=\"/list/" + std::to_string(random() % 100) + "\">" +
                   chinese(random, 3) + "</a>";
        case 2:
            return "<script>var u=\"<a href=\\\"/play\"+id+\".html\\\">\";</script>";
        case 3:
            return "<span class=\"s\">" + chinese(random, 12) + "</span>";
        case 4:
            return "<img src=\"/pic/" + std::to_string(random() % 100000) + ".jpg\" alt=\"" +
                   chinese(random, 5) + "\">";
        default:
            return "<li><a title=\"" + chinese(random, 8) + "\" href=\"/v/" +
                   std::to_string(random() % 9999) + "/\">" + chinese(random, 8) + "</a></li>";
    }
}

Text makePage() {
    std::mt19937 random(2024);
    const std::size_t linkSpacing = (kPageSize - 4096) / kEntries;
    Text page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"gbk\"><title>" + chinese(random, 10) +
                "</title></head>\r\n<body>";
    std::size_t lineLength = 0;
    for (int entry = 1; entry <= kEntries; ++entry) {
        while (page.size() < entry * linkSpacing) {
            const Text piece = filler(random);
            page += piece;
            lineLength += piece.size();
            // Long lines, as portals minify their markup: a line break every 4-16 KiB.
            if (lineLength > 4096 + random() % 12288) {
                page += "\r\n";
                lineLength = 0;
            }
        }
        page += "<li><a href=\"/play/" + std::to_string(30000 + entry) + "-1-" + std::to_string(entry) +
                ".html\" target=\"_blank\">" + chinese(random, 3) + "</a></li>";
    }
    while (page.size() < kPageSize - 256) {
        page += filler(random);
    }
    page += "\r\n" + kFooterLeft + chinese(random, 20) + kFooterRight + "</body></html>\r\n";
    page.resize(kPageSize, ' ');
    return page;
}

const Text& page() {
    static const Text kPage = makePage();
    return kPage;
}

// The baseline: every left marker, then the next right marker, with std::string::find.
int findLoop(const Text& text, const Text& left, const Text& right, TextArray& results) {
    results.clear();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t leftAt = text.find(left, pos);
        if (leftAt == Text::npos) {
            break;
        }
        const std::size_t begin = leftAt + left.size();
        const std::size_t end = text.find(right, begin);
        if (end == Text::npos) {
            break;
        }
        results.emplace_back(text, begin, end - begin);
        pos = end;
    }
    return static_cast<int>(results.size());
}

// The comparison only means something if all of them find the same 2,000 entries.
void checkSameEntries() {
    TextArray expected;
    TextArray actual;
    TextArray regex;
    findLoop(page(), kLeft, kRight, expected);
    allTextsBetween(page(), kLeft, kRight, actual);
    reference::regexTextsBetween(page(), kLeft, kRight, regex, true);
    if (expected.size() != kEntries || actual != expected || regex != expected) {
        std::cerr << "entries differ: find " << expected.size() << ", allTextsBetween " << actual.size()
                  << ", regex " << regex.size() << "\n";
        std::exit(1);
    }
}

void BM_FindLoopBaseline(benchmark::State& state) {
    TextArray results;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findLoop(page(), kLeft, kRight, results));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
    state.counters["entries"] = static_cast<double>(results.size());
}
BENCHMARK(BM_FindLoopBaseline)->Unit(benchmark::kMicrosecond);

void BM_AllTextsBetween(benchmark::State& state) {
    TextArray results;
    for (auto _ : state) {
        benchmark::DoNotOptimize(allTextsBetween(page(), kLeft, kRight, results));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
    state.counters["entries"] = static_cast<double>(results.size());
}
BENCHMARK(BM_AllTextsBetween)->Unit(benchmark::kMicrosecond);

// The pattern compiled per call, as the routine itself does, with and without PCRE2's JIT.
void BM_RegexPcre2(benchmark::State& state) {
    const bool jit = state.range(0) != 0;
    TextArray results;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference::regexTextsBetween(page(), kLeft, kRight, results, jit));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
    state.counters["entries"] = static_cast<double>(results.size());
}
BENCHMARK(BM_RegexPcre2)->ArgName("jit")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_TextBetweenNearEnd(benchmark::State& state) {
    Text section;
    for (auto _ : state) {
        section = textBetween(page(), kFooterLeft, kFooterRight);
        benchmark::DoNotOptimize(section.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
    state.counters["found"] = section.empty() ? 0 : 1;
}
BENCHMARK(BM_TextBetweenNearEnd)->Unit(benchmark::kMicrosecond);

void BM_TextBetweenNearEndFindBaseline(benchmark::State& state) {
    Text section;
    for (auto _ : state) {
        const std::size_t leftAt = page().find(kFooterLeft);
        const std::size_t begin = leftAt + kFooterLeft.size();
        section = page().substr(begin, page().find(kFooterRight, begin) - begin);
        benchmark::DoNotOptimize(section.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
}
BENCHMARK(BM_TextBetweenNearEndFindBaseline)->Unit(benchmark::kMicrosecond);

// A long left marker that nearly matches at every position of a 1 MiB text and is not found: a search
// that compares the marker at each position takes marker length times text length. The argument is the
// marker's length in KiB.
constexpr std::size_t kNearMissText = 1 << 20;

Text nearMissMarker(benchmark::State& state, char letter) {
    return Text(static_cast<std::size_t>(state.range(0)) * 1024, letter) + "b";
}

void BM_TextBetweenIgnoringCaseNearMiss(benchmark::State& state) {
    const Text text(kNearMissText, 'a');
    const Text marker = nearMissMarker(state, 'A');
    for (auto _ : state) {
        benchmark::DoNotOptimize(textBetween(text, marker, ">", {}, true).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextBetweenIgnoringCaseNearMiss)
    ->ArgName("kib")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// Not textBetween: the test reference that compares the marker at every position, as textBetween once
// did, on the same text, for comparison with the search above.
void BM_ReferenceCaseFoldedScanNearMiss(benchmark::State& state) {
    const Text text(kNearMissText, 'a');
    const Text marker = nearMissMarker(state, 'A');
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference::findIgnoringCaseByScan(text, marker, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Seconds per call already at 1 KiB, growing with the marker: 100 KiB would take minutes.
BENCHMARK(BM_ReferenceCaseFoldedScanNearMiss)
    ->ArgName("kib")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The baseline: the case-sensitive search on the same text, a marker in the text's own case.
void BM_TextBetweenNearMissExactCase(benchmark::State& state) {
    const Text text(kNearMissText, 'a');
    const Text marker = nearMissMarker(state, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(textBetween(text, marker, ">").size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextBetweenNearMissExactCase)
    ->ArgName("kib")
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

// The portal page's footer found regardless of case: a short marker, many near misses.
void BM_TextBetweenIgnoringCaseNearEnd(benchmark::State& state) {
    Text section;
    for (auto _ : state) {
        section = textBetween(page(), kFooterLeft, kFooterRight, {}, true);
        benchmark::DoNotOptimize(section.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page().size()));
    state.counters["found"] = section.empty() ? 0 : 1;
}
BENCHMARK(BM_TextBetweenIgnoringCaseNearEnd)->Unit(benchmark::kMicrosecond);

// The list pages arrive in UTF-8 and are converted once each at start-up.
void BM_Utf8ToGbk(benchmark::State& state) {
    const Text utf8 = gbkToUtf8(page());
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf8ToGbk(utf8).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8ToGbk)->Unit(benchmark::kMicrosecond);

// The baseline: the same text through a whole UTF-16 copy, as utf8ToGbk is defined.
void BM_Utf8ToGbkThroughUtf16(benchmark::State& state) {
    const Text utf8 = gbkToUtf8(page());
    if (utf16ToMultiByte(multiByteToUtf16(utf8), kGbkCodePage) != utf8ToGbk(utf8)) {
        state.SkipWithError("the two routes differ");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(utf16ToMultiByte(multiByteToUtf16(utf8), kGbkCodePage).size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8.size()));
}
BENCHMARK(BM_Utf8ToGbkThroughUtf16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora::text

int main(int argc, char** argv) {
    velmora::text::checkSameEntries();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
