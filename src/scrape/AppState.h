#pragma once

// The process-wide state the handlers and the background workers share. One instance, owned through a
// shared_ptr by the app and by every worker's context, so that a worker still running at shut-down
// never touches freed memory.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/Guarded.h"
#include "page/PageAgent.h"
#include "text/Text.h"

namespace velmora::scrape {

// The g_ prefix and the member names are the program's fixed names for these values; none is a global.
struct AppState {
    // UI thread only: bound to the loader view on every completed search page.
    std::unique_ptr<page::PageAgent> g_pageAgent;
    // Link targets and image sources of the cut-down search pages, appended on the UI thread. The
    // completion hands the last link and image on to the search's worker as parameters; only the last
    // entry is ever read, so only the last entry is kept (see appendEntries).
    base::Guarded<TextArray> g_pageLinks;
    base::Guarded<TextArray> g_pageImages;
    // The TV-series list page until the first page worker runs, then the page (and then the section)
    // the most recent page worker fetched.
    base::Guarded<Text> g_pageHtml;
    base::Guarded<Text> g_animeListHtml;
    // Identifies the roller-menu loader's thread; nothing reads it.
    std::atomic<std::int32_t> g_menuThread{0};
    // The titles of the list page the roller-menu loader is working on.
    base::Guarded<TextArray> g_menuTitles;
};

// Constructs g_pageAgent on the windows port (which must outlive it) and starts the arrays and texts
// empty. Runs on the UI thread before any window exists.
void initAppState(AppState& state, page::WindowSystem& windows);

// Destroys g_pageAgent and releases every value, in member order. Runs on the UI thread at shut-down;
// a worker that is still running afterwards reads empty values, never freed ones.
void releaseAppState(AppState& state);

// The last entry of an array, copied under its lock; empty when the array is empty.
Text lastEntry(const base::Guarded<TextArray>& array);

// How many entries an array keeps: the readers only ever take the last one, and a run of searches on
// pages with thousands of long links must not pile them all up for the rest of the run.
inline constexpr std::size_t kKeptEntries = 1;

// Appends entries at the end of an array under its lock, then drops all but the last kKeptEntries. An
// empty entries leaves the array as it was, so the last entry stays that of an earlier page.
void appendEntries(base::Guarded<TextArray>& array, const TextArray& entries);

}  // namespace velmora::scrape
