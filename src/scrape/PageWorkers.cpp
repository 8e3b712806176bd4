#include "scrape/PageWorkers.h"

#include <string>

#include "scrape/Markers.h"
#include "text/TextBetween.h"

namespace velmora::scrape {

namespace {

// Fetches the chain's address and cuts out the section between the two markers. The worker parses this
// private copy; g_pageHtml receives it as a whole new value, so no other thread reads text being
// replaced. A failed request leaves its numbered text in the chain.
Text fetchSection(WorkerContext& context, PageChain& chain, const Text& left, const Text& right) {
    FetchedPage page = chain.address.empty() ? FetchedPage() : context.fetchPage(chain.address);
    if (!page.failure.empty()) {
        chain.failure = std::move(page.failure);
    }
    Text section = text::textBetween(page.text, left, right);
    context.state().g_pageHtml.replace(section);
    return section;
}

// One row per label, in page order, the i-th label with "http://" + the i-th address remainder. The
// count is taken before the loop. A label beyond the last address remainder gets no row: a row with a
// bare "http://" would only play the line prefix, so the rows stop at the last label that has an
// address. Surplus addresses are ignored. Returns the number of rows.
std::size_t appendRows(WorkerContext& context, const PageChain& chain, const TextArray& labels,
                       const TextArray& addresses) {
    const std::size_t count = labels.size();
    std::size_t rows = 0;
    for (; rows < count && rows < addresses.size(); ++rows) {
        context.appendSearchRow(chain.search, labels[rows], markers::kAddressScheme + addresses[rows]);
    }
    return rows;
}

// The worker's last action: the next layout's worker on a new thread when this one found no entry,
// otherwise the report of how the chain ended. A superseded chain goes no further.
void continueOrEnd(const std::shared_ptr<WorkerContext>& context, const PageChain& chain, bool foundEntries,
                   std::size_t rows, void (*next)(const std::shared_ptr<WorkerContext>&, const PageChain&)) {
    if (!foundEntries && next != nullptr) {
        if (!context->superseded(chain.search)) {
            context->startWorker(
                [chain, next](const std::shared_ptr<WorkerContext>& self) { next(self, chain); });
        }
        return;
    }
    context->searchEnded(
        {.search = chain.search, .rows = rows, .failure = rows == 0 ? chain.failure : Text()});
}

}  // namespace

std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context, Text address, SearchId search) {
    return context->startWorker(
        [chain = PageChain(std::move(address), search)](const std::shared_ptr<WorkerContext>& self) {
            parseEpisodePage(self, chain);
        });
}

void parseEpisodePage(const std::shared_ptr<WorkerContext>& context, const PageChain& start) {
    if (context->superseded(start.search)) {
        return;
    }
    PageChain chain = start;
    const Text section =
        fetchSection(*context, chain, markers::kEpisodeSectionLeft, markers::kEpisodeSectionRight);
    TextArray numbers;
    TextArray addresses;
    text::allTextsBetween(section, markers::kEpisodeNumberLeft, markers::kEpisodeNumberRight, numbers);
    text::allTextsBetween(section, markers::kEpisodeAddressLeft, markers::kEpisodeAddressRight, addresses);
    const std::size_t rows = appendRows(*context, chain, numbers, addresses);
    continueOrEnd(context, chain, !numbers.empty(), rows, parseTileListPage);
}

void parseTileListPage(const std::shared_ptr<WorkerContext>& context, const PageChain& start) {
    if (context->superseded(start.search)) {
        return;
    }
    PageChain chain = start;
    const Text section = fetchSection(*context, chain, markers::kTileSectionLeft, markers::kTileSectionRight);
    TextArray titles;
    TextArray addresses;
    text::allTextsBetween(section, markers::kTileTitleLeft, markers::kTileTitleRight, titles);
    text::allTextsBetween(section, markers::kTileAddressLeft, markers::kTileAddressRight, addresses);
    const std::size_t rows = appendRows(*context, chain, titles, addresses);
    continueOrEnd(context, chain, !titles.empty(), rows, parseSourceListPage);
}

void parseSourceListPage(const std::shared_ptr<WorkerContext>& context, const PageChain& start) {
    if (context->superseded(start.search)) {
        return;
    }
    PageChain chain = start;
    const Text section =
        fetchSection(*context, chain, markers::kSourceSectionLeft, markers::kSourceSectionRight);
    TextArray addresses;
    text::allTextsBetween(section, markers::kSourceAddressLeft, markers::kSourceAddressRight, addresses);
    // Every address makes one row, labelled by its position whatever the site is called.
    TextArray labels;
    labels.reserve(addresses.size());
    for (std::size_t i = 1; i <= addresses.size(); ++i) {
        labels.push_back(Text(markers::kViewingSource) + std::to_string(i));
    }
    const std::size_t rows = appendRows(*context, chain, labels, addresses);
    continueOrEnd(context, chain, true, rows, nullptr);
}

}  // namespace velmora::scrape
