#include "scrape/PageWorkers.h"

#include <string>

#include "scrape/Markers.h"
#include "text/TextBetween.h"

namespace velmora::scrape {

namespace {

// Takes the last link once, fetches it into g_pageHtml, then replaces g_pageHtml by the section between
// the two markers and returns that section. The worker parses this private copy; g_pageHtml only ever
// receives whole new values, so no other thread reads text that is being replaced.
Text fetchSection(WorkerContext& context, const Text& left, const Text& right) {
    AppState& state = context.state();
    const Text address = lastEntry(state.g_pageLinks);
    // An empty g_pageLinks (no search page has had a link yet) is treated like a failed request: no
    // request for an empty address, an empty page, and the chain goes on as it would after a failure.
    Text page = address.empty() ? Text() : context.fetchPage(address);
    Text section = text::textBetween(page, left, right);
    state.g_pageHtml.replace(std::move(page));
    state.g_pageHtml.replace(section);
    return section;
}

// One row per label, in page order, the i-th label with "http://" + the i-th address remainder. The
// count is taken before the loop. A label beyond the last address remainder gets no row: a row with a
// bare "http://" would only play the line prefix, so the rows stop at the last label that has an
// address. Surplus addresses are ignored.
void appendRows(WorkerContext& context, const TextArray& labels, const TextArray& addresses) {
    const std::size_t count = labels.size();
    for (std::size_t i = 0; i < count && i < addresses.size(); ++i) {
        context.appendRow(labels[i], markers::kAddressScheme + addresses[i]);
    }
}

}  // namespace

void parseEpisodePage(const std::shared_ptr<WorkerContext>& context) {
    const Text section = fetchSection(*context, markers::kEpisodeSectionLeft, markers::kEpisodeSectionRight);
    TextArray numbers;
    TextArray addresses;
    text::allTextsBetween(section, markers::kEpisodeNumberLeft, markers::kEpisodeNumberRight, numbers);
    text::allTextsBetween(section, markers::kEpisodeAddressLeft, markers::kEpisodeAddressRight, addresses);
    appendRows(*context, numbers, addresses);
    if (numbers.empty()) {
        context->startWorker(parseTileListPage);
    }
}

void parseTileListPage(const std::shared_ptr<WorkerContext>& context) {
    const Text section = fetchSection(*context, markers::kTileSectionLeft, markers::kTileSectionRight);
    TextArray titles;
    TextArray addresses;
    text::allTextsBetween(section, markers::kTileTitleLeft, markers::kTileTitleRight, titles);
    text::allTextsBetween(section, markers::kTileAddressLeft, markers::kTileAddressRight, addresses);
    appendRows(*context, titles, addresses);
    if (titles.empty()) {
        context->startWorker(parseSourceListPage);
    }
}

void parseSourceListPage(const std::shared_ptr<WorkerContext>& context) {
    const Text section = fetchSection(*context, markers::kSourceSectionLeft, markers::kSourceSectionRight);
    TextArray addresses;
    text::allTextsBetween(section, markers::kSourceAddressLeft, markers::kSourceAddressRight, addresses);
    // Every address makes one row, labelled by its position whatever the site is called.
    TextArray labels;
    labels.reserve(addresses.size());
    for (std::size_t i = 1; i <= addresses.size(); ++i) {
        labels.push_back(Text(markers::kViewingSource) + std::to_string(i));
    }
    appendRows(*context, labels, addresses);
}

}  // namespace velmora::scrape
