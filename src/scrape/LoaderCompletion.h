#pragma once

// What happens when the hidden loader view has finished loading a search page: the page is cut down to
// its poster block, the block's links and images are appended to g_pageLinks and g_pageImages, the poster
// is downloaded and shown, and the episode worker chain starts on the block's last link. The three
// steps are separate so that a caller may run them where it likes; onLoaderDocumentComplete runs them
// in order on the UI thread.

#include <memory>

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
// poster block and appends the block's links and images to AppState. Empty after the context's
// shut-down or without a page agent.
PosterBlock cutToPosterBlock(WorkerContext& context, page::WindowHandle loaderView);

// Downloads the poster and shows it, blocking the calling thread for the download. An empty address
// requests nothing and the poster box keeps what it shows.
void showPoster(WorkerContext& context, const Text& posterAddress);

// All of it on the UI thread: cut, poster, then the page-worker chain on the title address. Runs only
// for loads the app started itself (the search address). The write of the poster block replaces the
// document; if the view reported that as another completion and this ran again, the block would be
// rewritten without end, so the view must not pass such reports on. Does nothing after the context's
// shut-down.
void onLoaderDocumentComplete(const std::shared_ptr<WorkerContext>& context, page::WindowHandle loaderView);

}  // namespace velmora::scrape
