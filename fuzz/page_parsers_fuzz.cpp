// The three title-page parsers as a chain, on a page of random bytes served for the title's address:
// no crash, the chain ends, and the rows are exactly those of the first layout that yields a label,
// each with a one-line label and an address that starts with "http://". The later layouts' workers run
// in turn on the fuzzing thread: under the sanitizers a thread start costs far more than a page's parse.
//
// Input: flags (unused), page in GBK.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "scrape/AppState.h"
#include "scrape/Markers.h"
#include "scrape/PageWorkers.h"
#include "scrape/WorkerContext.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/RecordingSinks.h"
#include "text/TextBetween.h"

namespace {

using velmora::Text;
using velmora::TextArray;
using velmora::fuzz::check;
namespace markers = velmora::scrape::markers;
using Rows = std::vector<velmora::testing::Row>;

const Text kTitleAddress = "http://portal.test/title/1.html";

TextArray between(const Text& section, const Text& left, const Text& right) {
    TextArray found;
    velmora::text::allTextsBetween(section, left, right, found);
    return found;
}

// The rows a layout yields, and whether it had a label (which ends the chain).
bool layoutRows(const TextArray& labels, const TextArray& addresses, Rows& rows) {
    for (std::size_t i = 0; i < labels.size() && i < addresses.size(); ++i) {
        rows.push_back({labels[i], markers::kAddressScheme + addresses[i]});
    }
    return !labels.empty();
}

// What the chain should show for page, worked out layout by layout.
Rows expectedRows(const Text& page) {
    Rows rows;
    const Text episodes =
        velmora::text::textBetween(page, markers::kEpisodeSectionLeft, markers::kEpisodeSectionRight);
    if (layoutRows(between(episodes, markers::kEpisodeNumberLeft, markers::kEpisodeNumberRight),
                   between(episodes, markers::kEpisodeAddressLeft, markers::kEpisodeAddressRight), rows)) {
        return rows;
    }
    const Text tiles =
        velmora::text::textBetween(page, markers::kTileSectionLeft, markers::kTileSectionRight);
    if (layoutRows(between(tiles, markers::kTileTitleLeft, markers::kTileTitleRight),
                   between(tiles, markers::kTileAddressLeft, markers::kTileAddressRight), rows)) {
        return rows;
    }
    const Text sources =
        velmora::text::textBetween(page, markers::kSourceSectionLeft, markers::kSourceSectionRight);
    const TextArray addresses = between(sources, markers::kSourceAddressLeft, markers::kSourceAddressRight);
    TextArray labels;
    for (std::size_t i = 1; i <= addresses.size(); ++i) {
        labels.push_back(Text(velmora::scrape::markers::kViewingSource) + std::to_string(i));
    }
    layoutRows(labels, addresses, rows);
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 1);
    const Text& page = in.field(0);

    auto state = std::make_shared<velmora::scrape::AppState>();
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    std::atomic<int> fetches{0};
    std::deque<std::function<void()>> workers;
    velmora::scrape::WorkerServices services;
    services.fetchPage = [&page, &fetches](const Text& address) {
        ++fetches;
        return address == kTitleAddress ? page : Text();
    };
    services.episodes = sinks;
    services.startThread = [&workers](std::function<void()> task) {
        workers.push_back(std::move(task));
        return true;
    };
    const auto context = velmora::scrape::WorkerContext::create(state, std::move(services));

    velmora::scrape::parseEpisodePage(context, kTitleAddress);
    while (!workers.empty()) {
        const std::function<void()> worker = std::move(workers.front());
        workers.pop_front();
        worker();
    }
    check(context->waitIdle(std::chrono::seconds(20)), "the worker chain did not end");
    context->shutDown(std::chrono::seconds(1));

    const Rows rows = sinks->rows();
    for (const auto& [label, address] : rows) {
        check(label.find('\n') == Text::npos, "a row label spans lines", label);
        check(address.rfind(markers::kAddressScheme, 0) == 0 && address.find('\n') == Text::npos,
              "a row address is not one http:// line", address);
    }
    check(rows == expectedRows(page), "the chain's rows differ from the first layout that has labels");
    check(fetches >= 1 && fetches <= 3, "the chain fetched the page an unexpected number of times");
    return 0;
}
