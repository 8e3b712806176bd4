#pragma once

// The fallback chain of page workers started after every completed search page. Each fetches the last
// link of g_pageLinks, cuts its layout's section out of the page and appends one row per entry;
// when it finds no entry it starts the next layout's worker on a new thread as its last action:
// episodes, then tiles, then viewing sources. Each fetches the same address again.

#include <memory>

#include "scrape/WorkerContext.h"

namespace velmora::scrape {

// Numbered episodes: label the episode number, address "http://" + its remainder.
void parseEpisodePage(const std::shared_ptr<WorkerContext>& context);
// Picture tiles: label the tile's title.
void parseTileListPage(const std::shared_ptr<WorkerContext>& context);
// Viewing sources: label "观看来源" + the row number from 1. The end of the chain.
void parseSourceListPage(const std::shared_ptr<WorkerContext>& context);

}  // namespace velmora::scrape
