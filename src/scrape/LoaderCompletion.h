#pragma once

// What happens when the hidden loader view has finished loading a search page: the page is cut down to
// its poster block, the block's links and images are appended to g_pageLinks and g_pageImages, the poster
// is downloaded and shown, and the episode worker chain starts.

#include <memory>

#include "page/Ports.h"
#include "scrape/WorkerContext.h"

namespace velmora::scrape {

// The key of the search page's poster block.
inline constexpr const char* kPosterBlockKey = "b-mainpic";

// Runs on the UI thread, and only for loads the app started itself (the search address). The write of
// the poster block replaces the document; if the view reported that as another completion and this ran
// again, the block would be rewritten without end, so the view must not pass such reports on.
// loaderView is the loader view's window handle. Does nothing after the context's shut-down.
void onLoaderDocumentComplete(const std::shared_ptr<WorkerContext>& context, page::WindowHandle loaderView);

}  // namespace velmora::scrape
