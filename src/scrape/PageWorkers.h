#pragma once

// The fallback chain of page workers started after every completed search page. Each worker fetches
// the chain's title address, cuts its layout's section out of the page and appends one row per entry;
// when it finds no entry it starts the next layout's worker on a new thread as its last action:
// episodes, then tiles, then viewing sources. Each fetches the same address again.

#include <cstdint>
#include <memory>

#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::scrape {

// Starts the chain on a new thread on address (the last link of the most recent search page that had
// one). Returns the first worker's number, 0 when nothing started (see WorkerContext::startWorker).
std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context, Text address);
// The same on the last entry of g_pageLinks, taken once when the new thread starts.
std::int32_t startPageWorkers(const std::shared_ptr<WorkerContext>& context);

// The workers themselves, each run on the calling thread. An empty address makes no request and reads
// as a failed one: an empty page, and the chain goes on.
// Numbered episodes: label the episode number, address "http://" + its remainder.
void parseEpisodePage(const std::shared_ptr<WorkerContext>& context, const Text& address);
// Picture tiles: label the tile's title.
void parseTileListPage(const std::shared_ptr<WorkerContext>& context, const Text& address);
// Viewing sources: label "观看来源" + the row number from 1. The end of the chain.
void parseSourceListPage(const std::shared_ptr<WorkerContext>& context, const Text& address);

}  // namespace velmora::scrape
