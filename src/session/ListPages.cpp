/*
 * Fetches two pages in sequence under one cancel token and re-encodes each; the second is
 * requested whatever the first returned.
 */
#include "session/ListPages.h"

#include "http/FetchPageText.h"
#include "text/CodePage.h"

namespace velmora::session {

ListPages fetchListPages(const Text& tvSeriesAddress, const Text& animeAddress, http::CancelToken* cancel) {
    ListPages pages;
    pages.tvSeries = text::utf8ToGbk(http::fetchPageText(tvSeriesAddress, cancel));
    pages.anime = text::utf8ToGbk(http::fetchPageText(animeAddress, cancel));
    return pages;
}

}  // namespace velmora::session
