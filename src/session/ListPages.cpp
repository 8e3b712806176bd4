#include "session/ListPages.h"

#include "http/FetchPageText.h"
#include "text/CodePage.h"

namespace velmora::session {

ListPages fetchListPages(const Text& tvSeriesAddress, const Text& animeAddress) {
    ListPages pages;
    pages.tvSeries = text::utf8ToGbk(http::fetchPageText(tvSeriesAddress));
    pages.anime = text::utf8ToGbk(http::fetchPageText(animeAddress));
    return pages;
}

}  // namespace velmora::session
