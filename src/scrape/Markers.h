#pragma once

// Every marker the scrapers cut the portal's pages with, byte for byte: runs of spaces, tabs and CR LF
// belong to the markers, and a page indented differently is deliberately not read. Chinese parts are
// GBK bytes, since the workers compare GBK page text.

#include <string>
#include <string_view>

#include "text/Text.h"

namespace velmora::scrape::markers {

// The Chinese words, written as GBK escapes so that the bytes do not depend on the editor; a test checks
// each against the GBK form of the UTF-8 text in its comment, one line an entry.
// clang-format off
// Description of the related-videos block after the episode tabs.
inline constexpr std::string_view kRelatedVideos = "\xCF\xE0\xB9\xD8\xCA\xD3\xC6\xB5";  // 相关视频
// Description of the pagination block after the tile list.
inline constexpr std::string_view kPagination = "\xB7\xD6\xD2\xB3";  // 分页
// Label that opens the viewing-source section.
inline constexpr std::string_view kSiteOrderLabel = "\xD5\xBE\xB5\xE3\xC5\xC5\xD0\xF2\xA3\xBA";  // 站点排序：
// Row label prefix of the viewing-source layout (not cut from the page: the rows are labelled with it).
inline constexpr std::string_view kViewingSource = "\xB9\xDB\xBF\xB4\xC0\xB4\xD4\xB4";  // 观看来源
// clang-format on

// Every address remainder is cut after this scheme and gets it back in front.
inline const Text kAddressScheme = "http://";

// Numbered-episode layout.
// The episode tabs start right after "num-tab-main" in the tab block's class (its closing quote is
// not part of the marker), 20 spaces in.
inline const Text kEpisodeSectionLeft = Text(20, ' ') + "<div class=\"num-tab-main";
// ... and end where the related-videos block begins.
inline const Text kEpisodeSectionRight =
    R"(<div data-block="tj-xiangguan" class="shipin p-mod g-clear " monitor-desc=")" + Text(kRelatedVideos) +
    "\">";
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
    Text(8, ' ') + "<div class=\"juji-page\"><div monitor-desc='" + Text(kPagination) +
    "' id='js-ew-page' data-block='js-ew-page'  class='ew-page'></div></div>";
// A tile title: single quotes and two spaces between "li" and "title".
inline const Text kTileTitleLeft = "<li  title='";
inline const Text kTileTitleRight = "' class='w-newfigure w-newfigure-180x153'>";
// A tile address: the unquoted data-daochu attribute follows it.
inline const Text kTileAddressLeft = "<a href='http://";
inline const Text kTileAddressRight = "' data-daochu=to=";

// Viewing-source layout.
// The sites start after the site-order label ...
inline const Text kSourceSectionLeft = "<span class=\"txt\">" + Text(kSiteOrderLabel) + "</span>";
// ... and end at the block of further sites, 40 spaces in, which is not read.
inline const Text kSourceSectionRight = Text(40, ' ') + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">";
// A site address.
inline const Text kSourceAddressLeft = "\" href=\"http://";
inline const Text kSourceAddressRight = "\">";

// List pages of the roller menu: a title counts only when its "</span>" is followed by a CR.
inline const Text kMenuTitleLeft = "<span class=\"s1\">";
inline const Text kMenuTitleRight = "</span>\r";

}  // namespace velmora::scrape::markers
