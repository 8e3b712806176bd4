#pragma once

// Fills the roller menu's two groups from the two list pages of start-up: group 0 from the TV-series
// page, group 1 from the anime page.

#include <functional>
#include <memory>

#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::scrape {

inline constexpr int kTvSeriesGroup = 0;
inline constexpr int kAnimeGroup = 1;

// Runs loadRollerMenu on the two pages on a thread of its own and stores that worker's number in
// g_menuThread. Call it once, at start-up: the loader owns its pages, so a search worker that replaces
// g_pageHtml later, even before the new thread gets to run, cannot change what the loader reads.
void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context, Text tvSeriesPage, Text animePage);
// The same on the pages start-up stored in g_pageHtml and g_animeListHtml, copied now, on the calling
// thread.
void startRollerMenuLoader(const std::shared_ptr<WorkerContext>& context);

// The loader itself: the titles of each page, in page order, unchanged and duplicates included, go to
// their group. g_menuTitles then holds the titles of the last page it worked on. stillWanted, when
// given, is asked before each title: a load that a newer one replaced stops adding at once.
void loadRollerMenu(const std::shared_ptr<WorkerContext>& context, const Text& tvSeriesPage,
                    const Text& animePage, const std::function<bool()>& stillWanted = {});

}  // namespace velmora::scrape
