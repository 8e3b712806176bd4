#pragma once

// The invented catalogue the sample portal serves: a dozen titles, each laid out in one of the portal's
// title-page layouts, in UTF-8 (the portal converts the pages it serves in GBK).

#include <string>
#include <string_view>
#include <vector>

namespace velmora::portal {

enum class Layout {
    Episodes,  // numbered episode tabs
    Tiles,     // a list of picture tiles, one per part
    Sources,   // one row per outside viewing site
    None,      // a page none of the parsers reads
};

enum class Group { TvSeries, Anime };

struct CatalogueTitle {
    std::string id;    // ASCII, used in paths
    std::string name;  // UTF-8
    Group group;
    Layout layout;
    int parts;                           // episodes, tiles or viewing sources
    bool gbkPage;                        // title page served in GBK instead of UTF-8
    std::string blurb;                   // UTF-8
    std::vector<std::string> partNames;  // tile titles (UTF-8), one per tile; empty for other layouts
};

const std::vector<CatalogueTitle>& catalogue();
// The title whose name (UTF-8) is exactly name; nullptr when none.
const CatalogueTitle* findTitleByName(std::string_view name);
const CatalogueTitle* findTitleById(std::string_view id);

// Names of the outside viewing sites of the Sources layout: the first ones fill the section, the rest
// the further-sites block after it.
const std::vector<std::string>& viewingSites();

}  // namespace velmora::portal
