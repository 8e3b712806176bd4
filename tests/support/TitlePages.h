#pragma once

// Title pages in the portal's three layouts and its list pages, written out by hand (not from the
// scrapers' marker table, so a marker typo shows) and delivered in GBK as the page fetch delivers them.
// Knobs bend one detail at a time: the declared charset, indentation, line ends, quotes, a missing
// closing block.

#include <string>
#include <utility>
#include <vector>

#include "support/RecordingSinks.h"
#include "text/Text.h"

namespace velmora::testing {

// (label, address without "http://"), in page order; labels in UTF-8.
using Entries = std::vector<std::pair<std::string, std::string>>;

std::string spaces(int count);

struct EpisodeLayout {
    std::string charset = "gbk";
    int anchorIndent = 68;
    std::string addressLineEnd = "\r\n";
    int labelIndent = 72;
    bool relatedVideos = true;
};

// Numbered episode tabs; an anchor in the same form stands before the section and another inside the
// related-videos block, where neither may be read.
Text episodePage(const Entries& episodes, const EpisodeLayout& layout = {});

struct TileLayout {
    std::string charset = "gbk";
    bool utf8Bytes = false;                  // the page as written rather than converted to GBK
    std::string titleOpen = "<li  title='";  // two spaces, single quote
    std::string titleClose = "' class='w-newfigure w-newfigure-180x153'>";
    std::string addressOpen = "<a href='http://";
    bool pagination = true;
};

Text tilePage(const Entries& tiles, const TileLayout& layout = {});

// Viewing sites: the listed ones, then the further-sites block that must not be read.
Text sourcePage(const std::vector<std::string>& addresses, const std::vector<std::string>& further);

// A list page of the roller menu: each title in "<span class=\"s1\">" closed by "</span>" and lineEnd.
Text listPage(const std::vector<std::string>& titles, const std::string& lineEnd = "\r\n");

// count entries numbered from 1, at host/play/<n>.html.
Entries numberedEntries(int count, const std::string& host);

// The rows the workers hand on for entries: labels in GBK, addresses with "http://".
std::vector<Row> rowsFor(const Entries& entries);

}  // namespace velmora::testing
