#pragma once

// Every marker the scrapers cut the portal's pages with, byte for byte: runs of spaces, tabs and CR LF
// belong to the markers, and a page indented differently is deliberately not read. Chinese parts are
// the GBK literals of text/GbkLiterals.h, since the workers compare GBK page text.

#include <string>

#include "text/GbkLiterals.h"
#include "text/Text.h"

namespace velmora::scrape::markers {

// Every address remainder is cut after this scheme and gets it back in front.
inline const Text kAddressScheme = "http://";

// Numbered-episode layout.
// The episode tabs start right after "num-tab-main" in the tab block's class (its closing quote is
// not part of the marker), 20 spaces in.
inline const Text kEpisodeSectionLeft = Text(20, ' ') + "<div class=\"num-tab-main";
// ... and end where the related-videos block begins.
inline const Text kEpisodeSectionRight =
    "<div data-block=\"tj-xiangguan\" class=\"shipin p-mod g-clear \" monitor-desc=\"" +
    Text(gbk::kRelatedVideos) + "\">";
// An episode number: only anchors indented by (at least) 68 spaces count.
inline const Text kEpisodeNumberLeft = Text(68, ' ') + "<a data-num=\"";
inline const Text kEpisodeNumberRight = "\" data-daochu=\"to=";
// An episode address: only when its closing quote and bracket end the line (CR LF) and the next line
// is indented by at least 10 spaces.
inline const Text kEpisodeAddressLeft = "\" href=\"http://";
inline const Text kEpisodeAddressRight = "\">\r\n" + Text(10, ' ');

// Picture-tile layout.
// The tile list: 8 spaces and a tab, then its opening tag.
inline const Text kTileSectionLeft =
    Text(8, ' ') + "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block;\">";
// ... up to the pagination block, 8 spaces in; note the two spaces before "class='ew-page'".
inline const Text kTileSectionRight =
    Text(8, ' ') + "<div class=\"juji-page\"><div monitor-desc='" + Text(gbk::kPagination) +
    "' id='js-ew-page' data-block='js-ew-page'  class='ew-page'></div></div>";
// A tile title: single quotes and two spaces between "li" and "title".
inline const Text kTileTitleLeft = "<li  title='";
inline const Text kTileTitleRight = "' class='w-newfigure w-newfigure-180x153'>";
// A tile address: the unquoted data-daochu attribute follows it.
inline const Text kTileAddressLeft = "<a href='http://";
inline const Text kTileAddressRight = "' data-daochu=to=";

// Viewing-source layout.
// The sites start after the site-order label ...
inline const Text kSourceSectionLeft = "<span class=\"txt\">" + Text(gbk::kSiteOrderLabel) + "</span>";
// ... and end at the block of further sites, 40 spaces in, which is not read.
inline const Text kSourceSectionRight = Text(40, ' ') + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">";
// A site address.
inline const Text kSourceAddressLeft = "\" href=\"http://";
inline const Text kSourceAddressRight = "\">";

// List pages of the roller menu: a title counts only when its "</span>" is followed by a CR.
inline const Text kMenuTitleLeft = "<span class=\"s1\">";
inline const Text kMenuTitleRight = "</span>\r";

}  // namespace velmora::scrape::markers
