#pragma once

// Fills the roller menu's two groups from the list pages that start-up stored: group 0 from the
// TV-series page in g_pageHtml, group 1 from the anime page in g_animeListHtml.

#include <memory>

#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::scrape {

inline constexpr int kTvSeriesGroup = 0;
inline constexpr int kAnimeGroup = 1;

// Copies both list pages now, on the calling thread, then runs loadRollerMenu on those copies on a
// thread of its own and stores that worker's number in g_menuThread. Call it once, right after
// start-up has stored both pages: a search worker that replaces g_pageHtml later, even before the new
// thread gets to run, cannot change what the loader reads.
void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context);

// The loader itself: the titles of each page, in page order, unchanged and duplicates included, go to
// their group; g_menuTitles holds the titles of the page being worked on.
void loadRollerMenu(const std::shared_ptr<WorkerContext>& context, const Text& tvSeriesPage,
                    const Text& animePage);

}  // namespace velmora::scrape
