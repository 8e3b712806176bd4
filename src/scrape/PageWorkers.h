#pragma once

// The fallback chain of page workers started after every completed search page. Each worker fetches
// the chain's title address, cuts its layout's section out of the page and appends one row per entry;
// when it finds no entry it starts the next layout's worker on a new thread as its last action:
// episodes, then tiles, then viewing sources. Each fetches the same address again. The chain carries
// the number of the search that started it: its rows are that search's, a chain whose search has been
// superseded stops at its next step, and the worker that ends the chain reports how it ended.

#include <cstdint>
#include <memory>
#include <utility>

#include "scrape/Sinks.h"
#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::scrape {

// What one link of the chain hands to the next. Converts from a bare address: a chain of no search.
struct PageChain {
    PageChain(Text titleAddress = {}, SearchId searchId = 0)  // NOLINT(google-explicit-constructor)
        : address(std::move(titleAddress)), search(searchId) {}
    Text address;
    SearchId search;
    // The numbered failure text of the chain's last failed request so far.
    Text failure{};
};

// Starts the chain on a new thread on address (the last link of the most recent search page that had
// one) for search. Returns the first worker's number, 0 when nothing started (see
// WorkerContext::startWorker).
std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context, Text address,
                              SearchId search = 0);

// The workers themselves, each run on the calling thread. An empty address makes no request and reads
// as a failed one: an empty page, and the chain goes on.
// Numbered episodes: label the episode number, address "http://" + its remainder.
void parseEpisodePage(const std::shared_ptr<WorkerContext>& context, const PageChain& start);
// Picture tiles: label the tile's title.
void parseTileListPage(const std::shared_ptr<WorkerContext>& context, const PageChain& start);
// Viewing sources: label "观看来源" + the row number from 1. The end of the chain.
void parseSourceListPage(const std::shared_ptr<WorkerContext>& context, const PageChain& start);

}  // namespace velmora::scrape
