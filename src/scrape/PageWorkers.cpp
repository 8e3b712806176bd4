#include "scrape/PageWorkers.h"

#include <string>

#include "scrape/Markers.h"
#include "text/TextBetween.h"

namespace velmora::scrape {

namespace {

// Fetches address and cuts out the section between the two markers. The worker parses this private
// copy; g_pageHtml receives it as a whole new value, so no other thread reads text being replaced.
Text fetchSection(WorkerContext& context, const Text& address, const Text& left, const Text& right) {
    const Text page = address.empty() ? Text() : context.fetchPage(address);
    Text section = text::textBetween(page, left, right);
    context.state().g_pageHtml.replace(section);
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

// Starts next on the same address, on a new thread.
void startNext(const std::shared_ptr<WorkerContext>& context, const Text& address,
               void (*next)(const std::shared_ptr<WorkerContext>&, const Text&)) {
    context->startWorker(
        [address, next](const std::shared_ptr<WorkerContext>& self) { next(self, address); });
}

}  // namespace

std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context, Text address) {
    return context->startWorker([address = std::move(address)](const std::shared_ptr<WorkerContext>& self) {
        parseEpisodePage(self, address);
    });
}

std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context) {
    return context->startWorker([](const std::shared_ptr<WorkerContext>& self) {
        parseEpisodePage(self, lastEntry(self->state().g_pageLinks));
    });
}

void parseEpisodePage(const std::shared_ptr<WorkerContext>& context, const Text& address) {
    const Text section =
        fetchSection(*context, address, markers::kEpisodeSectionLeft, markers::kEpisodeSectionRight);
    TextArray numbers;
    TextArray addresses;
    text::allTextsBetween(section, markers::kEpisodeNumberLeft, markers::kEpisodeNumberRight, numbers);
    text::allTextsBetween(section, markers::kEpisodeAddressLeft, markers::kEpisodeAddressRight, addresses);
    appendRows(*context, numbers, addresses);
    if (numbers.empty()) {
        startNext(context, address, parseTileListPage);
    }
}

void parseTileListPage(const std::shared_ptr<WorkerContext>& context, const Text& address) {
    const Text section =
        fetchSection(*context, address, markers::kTileSectionLeft, markers::kTileSectionRight);
    TextArray titles;
    TextArray addresses;
    text::allTextsBetween(section, markers::kTileTitleLeft, markers::kTileTitleRight, titles);
    text::allTextsBetween(section, markers::kTileAddressLeft, markers::kTileAddressRight, addresses);
    appendRows(*context, titles, addresses);
    if (titles.empty()) {
        startNext(context, address, parseSourceListPage);
    }
}

void parseSourceListPage(const std::shared_ptr<WorkerContext>& context, const Text& address) {
    const Text section =
        fetchSection(*context, address, markers::kSourceSectionLeft, markers::kSourceSectionRight);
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
