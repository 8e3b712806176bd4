#pragma once

// The two list pages that fill the roller menu, read at start-up.

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::session {

// Both pages converted from UTF-8 to GBK; a page that could not be fetched is the empty text.
struct ListPages {
    Text tvSeries;
    Text anime;
};

// One bounded fetch after the other on the calling thread, each converted as it arrives. Blocks for
// as long as the two fetches take; any thread may call it. A cancel through cancel ends both at once.
ListPages fetchListPages(const Text& tvSeriesAddress, const Text& animeAddress,
                         http::CancelToken* cancel = nullptr);

}  // namespace velmora::session
