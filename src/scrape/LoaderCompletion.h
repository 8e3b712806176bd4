#pragma once

// The UI-thread step of a completed search page: the page is cut down to its poster block and the
// block's links and images are appended to g_pageLinks and g_pageImages. Session::completeSearch runs
// it, then hands the poster download and the page-worker chain to a worker thread.

#include "page/Ports.h"
#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::scrape {

// The key of the search page's poster block.
inline constexpr const char* kPosterBlockKey = "b-mainpic";

// Where a cut-down search page leads: the last image source and the last link target of the most recent
// search page that had one (this page's own when it has any); empty before any page had one.
struct PosterBlock {
    Text posterAddress;
    Text titleAddress;
    // Whether the addresses are this page's own rather than an earlier page's.
    bool ownPoster = false;
    bool ownTitle = false;
};

// UI thread: binds the page agent to the loader view (its window handle), replaces the document by the
// poster block and appends the block's links and images to AppState, for search. Empty after the
// context's shut-down, without a page agent, or when search was superseded while the bind handled
// events (the view then holds the later search's page, which must not be rewritten).
PosterBlock cutToPosterBlock(WorkerContext& context, page::WindowHandle loaderView, SearchId search);

}  // namespace velmora::scrape
