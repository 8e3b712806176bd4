/*
 * Builds the HTML of the portal and of the playback lines as strings, keeping no state between
 * calls. Pages other than the 502 one open with head, add their own markup and close with kTail.
 * titlePage chooses a section by the title's layout, and the links written there have the shapes
 * that the portal's routing splits apart again. Text that arrives with a request goes through
 * htmlEscape, whereas catalogue names and blurbs are mostly inserted as they are, so they have to
 * be valid markup already.
 */
#include "sample-portal/PortalPages.h"

#include "sample-portal/EpisodeMedia.h"

namespace velmora::portal {

namespace {

constexpr std::string_view kSiteName = "Velmora示例站";

std::string spaces(int count) {
    // count must not be negative, as the cast would turn it into a huge length.
    return std::string(static_cast<std::size_t>(count), ' ');
}

// Leaves the body element open for the caller, who must append kTail. The title is inserted
// unescaped, and the charset is only announced: the text itself is built in UTF-8, and a caller
// naming another charset must convert the result.
std::string head(std::string_view title, std::string_view charset) {
    std::string out;
    out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n";
    out += R"(<meta http-equiv="Content-Type" content="text/html; charset=)";
    out += charset;
    out += "\" />\r\n<title>";
    out += title;
    out += " - ";
    out += kSiteName;
    out +=
        "</title>\r\n<style>body{font-family:sans-serif;margin:16px;background:#f6f6f2}"
        "a{color:#1a5fb4}.b-mainpic img{display:block}</style>\r\n</head>\r\n<body>\r\n";
    return out;
}

std::string siteHeader() {
    std::string out = R"(<div class="p-header"><a href="/">)";
    out += kSiteName;
    // The browser reads each &amp; in the link as a plain '&'. The portal routes on the path
    // alone, so these query values do not change the list it shows.
    out +=
        "</a> | <a href=\"/dianshi/list.php?cat=all&amp;year=all&amp;act=all&amp;area=all\">电视剧</a>"
        " | <a href=\"/dongman/list\">动漫</a></div>\r\n";
    return out;
}

constexpr std::string_view kTail = "</body>\r\n</html>\r\n";

// title.parts counts episodes in two layouts and viewing sources in a third. Layout::None leaves
// the switch and gets the label for a title that is not out yet.
std::string partsLabel(const CatalogueTitle& title) {
    switch (title.layout) {
        case Layout::Episodes:
        case Layout::Tiles:
            return "全" + std::to_string(title.parts) + "集";
        case Layout::Sources:
            return std::to_string(title.parts) + "个观看来源";
        case Layout::None:
            break;
    }
    return "即将上线";
}

std::string partAddress(const CatalogueTitle& title, std::string_view host, int part) {
    return std::string(host) + "/play/" + title.id + "/" + std::to_string(part) + ".html";
}

// Site and id stand in the opposite order to partAddress, "/site/2/abc.html", and servePortal
// depends on that.
std::string siteAddress(const CatalogueTitle& title, std::string_view host, int site) {
    return std::string(host) + "/site/" + std::to_string(site) + "/" + title.id + ".html";
}

// Numbered episode tabs: each anchor indented by 68 spaces, its address line ending in CR LF and the
// label indented below it.
std::string episodeSection(const CatalogueTitle& title, std::string_view host) {
    std::string out;
    out += spaces(12) + "<div class=\"p-juji\">\r\n";
    out += spaces(16) + "<div class=\"js-tabs\">\r\n";
    out += spaces(20) + "<div class=\"num-tab-main g-clear js-tab\" style=\"display:block;\">\r\n";
    // Parts count from 1 up to and including title.parts, the same range that partNumber accepts
    // when the link is followed.
    for (int i = 1; i <= title.parts; ++i) {
        const std::string n = std::to_string(i);
        out += spaces(68) + "<a data-num=\"" + n + R"(" data-daochu="to=velmora" href="http://)" +
               partAddress(title, host, i) + "\">\r\n";
        out += spaces(72) + "第" + n + "集\r\n";
        out += spaces(68) + "</a>\r\n";
    }
    out += spaces(20) + "</div>\r\n";
    out += spaces(16) + "</div>\r\n";
    out += spaces(12) + "</div>\r\n";
    return out;
}

// Picture tiles: single-quoted attributes, two spaces between "li" and "title", and the pagination
// block after the list.
std::string tileSection(const CatalogueTitle& title, std::string_view host) {
    std::string out;
    out += "<div class=\"p-juji\">\r\n";
    out += spaces(8) +
           "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block;\">\r\n";
    for (int i = 1; i <= title.parts; ++i) {
        // Every part of a tiled title needs a name: at throws std::out_of_range if partNames is
        // shorter than title.parts. The - 1 turns the part number into an index.
        const std::string& name = title.partNames.at(static_cast<std::size_t>(i - 1));
        // The attribute is in single quotes, so an apostrophe in a name would close it early if
        // htmlEscape did not replace it.
        out += spaces(12) + "<li  title='" + htmlEscape(name) +
               "' class='w-newfigure w-newfigure-180x153'><a href='http://" + partAddress(title, host, i) +
               "' data-daochu=to=velmora class='js-link'><img src='" + posterPath(title) +
               "' width='90' height='124' alt='' /><span class='w-newfigure-hint'>第" + std::to_string(i) +
               "集</span></a></li>\r\n";
    }
    out += spaces(8) + "\t</ul>\r\n";
    out += spaces(8) +
           "<div class=\"juji-page\"><div monitor-desc='分页' id='js-ew-page' data-block='js-ew-page'  "
           "class='ew-page'></div></div>\r\n";
    out += "</div>\r\n";
    return out;
}

// Viewing sources: the site-order label, one anchor per site, then the block of further sites.
std::string sourceSection(const CatalogueTitle& title, std::string_view host) {
    const auto& sites = viewingSites();
    std::string out;
    out += "<div class=\"p-sites\">\r\n";
    out += spaces(4) + "<span class=\"txt\">站点排序：</span>\r\n";
    for (int i = 1; i <= static_cast<int>(sites.size()); ++i) {
        // title.parts sites are listed openly and the rest go into a nested block. With 6 sites
        // and 4 parts the block opens before site 5 and holds sites 5 and 6.
        if (i == title.parts + 1) {
            out += spaces(40) + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">\r\n";
        }
        // The number in the link is the site's position in viewingSites, so reordering that list
        // changes which site an existing address shows.
        out += spaces(i > title.parts ? 44 : 4) + R"(<a class="site-item" data-site=")" + std::to_string(i) +
               "\" href=\"http://" + siteAddress(title, host, i) + "\">" +
               sites[static_cast<std::size_t>(i - 1)] + "</a>\r\n";
    }
    // When all sites are listed openly, the loop never reaches parts + 1. An empty block is opened
    // here so that the closing tag below still has a partner.
    if (title.parts >= static_cast<int>(sites.size())) {
        out += spaces(40) + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">\r\n";
    }
    out += spaces(40) + "</div>\r\n";
    out += "</div>\r\n";
    return out;
}

std::string relatedVideos(const CatalogueTitle& title) {
    std::string out =
        "<div data-block=\"tj-xiangguan\" class=\"shipin p-mod g-clear \" monitor-desc=\"相关视频\">\r\n"
        "    <h2>相关视频</h2>\r\n    <ul>\r\n";
    int shown = 0;
    for (const CatalogueTitle& other : catalogue()) {
        // Takes the first three titles of the same group in catalogue order, leaving out the title
        // itself. With no others the heading stays above an empty list.
        if (other.group == title.group && other.id != title.id && shown < 3) {
            out += "        <li><a href=\"" + titlePath(other) + "\">" + other.name + "</a></li>\r\n";
            ++shown;
        }
    }
    out += "    </ul>\r\n</div>\r\n";
    return out;
}

}  // namespace

// Works through the text once, so the '&' of an entity it has just written is not escaped again:
// "a&b" becomes "a&amp;b". Both kinds of quote are replaced, which makes the result fit attributes
// quoted either way. Bytes of multi-byte UTF-8 characters never equal these ASCII characters and
// pass unchanged.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(ch);
        }
    }
    return out;
}

// The two prefixes are the ones servePortal matches, so a change here needs the same change there.
std::string titlePath(const CatalogueTitle& title) {
    return (title.group == Group::Anime ? "/dongman/" : "/tv/") + title.id + ".html";
}

std::string posterPath(const CatalogueTitle& title) {
    // The id is also the key under which the portal stores the poster, so the routing can look up
    // the part between "/poster/" and ".png" directly.
    return "/poster/" + title.id + ".png";
}

std::string homePage() {
    std::string out = head("首页", "utf-8");
    out += siteHeader();
    // The field name kw is what servePortal reads for "/index.php"; the two must stay the same.
    out +=
        "<form action=\"/index.php\" method=\"get\"><input name=\"kw\" /> "
        "<button>搜索</button></form>\r\n<ul>\r\n";
    for (const CatalogueTitle& title : catalogue()) {
        out += "<li><a href=\"" + titlePath(title) + "\">" + title.name + "</a> " + partsLabel(title) +
               "</li>\r\n";
    }
    out += "</ul>\r\n";
    out += kTail;
    return out;
}

// Shows at most one result; a null title means that nothing was found.
std::string searchPage(const CatalogueTitle* title, std::string_view keyword) {
    std::string out = head("搜索结果", "utf-8");
    out += siteHeader();
    // The keyword is what the visitor typed, so it is escaped before it is shown.
    out += "<div class=\"b-search\"><p>“" + htmlEscape(keyword) + "”的搜索结果</p></div>\r\n";
    if (title == nullptr) {
        out += "<div class=\"b-empty\"><p>没有找到相关的结果，请输入完整的片名。</p></div>\r\n";
        // This branch returns early and so has to close the page itself.
        out += kTail;
        return out;
    }
    const std::string page = titlePath(*title);
    out += "<div class=\"b-mainpic\">\r\n";
    out += "<a href=\"" + page + R"(" class="g-playicon"><img src=")" + posterPath(*title) + "\" alt=\"" +
           title->name + "\" width=\"160\" height=\"220\" /></a>\r\n";
    out += "<a href=\"" + page + R"(" class="title">)" + title->name + "</a>\r\n";
    out += "</div>\r\n";
    out += "<div class=\"b-info\"><p>" + title->blurb + "</p><p>" + partsLabel(*title) +
           "</p><a href=\"/\">返回首页</a></div>\r\n";
    out += kTail;
    return out;
}

// host is "address:port" without a scheme and goes into the absolute links of the sections. Poster
// and related links are relative to the site and do not need it.
std::string titlePage(const CatalogueTitle& title, std::string_view host, std::string_view charset) {
    std::string out = head(title.name, charset);
    out += siteHeader();
    out += "<div class=\"p-info\">\r\n    <h1>" + title.name + "</h1>\r\n    <img src=\"" +
           posterPath(title) + "\" width=\"160\" height=\"220\" alt=\"\" />\r\n    <p>" + title.blurb +
           "</p>\r\n</div>\r\n";
    switch (title.layout) {
        case Layout::Episodes:
            out += episodeSection(title, host);
            break;
        case Layout::Tiles:
            out += tileSection(title, host);
            break;
        case Layout::Sources:
            out += sourceSection(title, host);
            break;
        // A title without parts gets a notice in place of links, so there is nothing here for a
        // client to follow.
        case Layout::None:
            out += "<div class=\"p-empty\">" + partsLabel(title) + "，敬请期待。</div>\r\n";
            break;
    }
    out += relatedVideos(title);
    out += kTail;
    return out;
}

std::string listPage(Group group) {
    // Only the page title depends on this flag; the loop below compares the group itself.
    const bool anime = group == Group::Anime;
    std::string out = head(anime ? "动漫" : "电视剧", "utf-8");
    out += siteHeader();
    out += "<ul class=\"list g-clear\">\r\n";
    for (const CatalogueTitle& title : catalogue()) {
        if (title.group != group) {
            continue;
        }
        out += R"(<li class="item"><a class="js-tongjic" href=")" + titlePath(title) +
               R"("><div class="cover g-playicon"><img src=")" + posterPath(title) +
               "\" width=\"80\" height=\"110\" alt=\"\" /></div><div class=\"detail\"><p class=\"title "
               "g-clear\">\r\n<span class=\"s1\">" +
               title.name + "</span>\r\n<span class=\"s2\">" + partsLabel(title) +
               "</span></p></div></a></li>\r\n";
    }
    out += "</ul>\r\n";
    out += kTail;
    return out;
}

// Prints the number as given: servePortal has already checked it against title.parts.
std::string partPage(const CatalogueTitle& title, int part) {
    std::string out = head(title.name, "utf-8");
    out += siteHeader();
    out += "<h1>" + title.name + " 第" + std::to_string(part) + "集</h1>\r\n<p>请通过播放线路观看。</p>\r\n";
    out += kTail;
    return out;
}

std::string sitePage(const CatalogueTitle& title, int site) {
    const auto& sites = viewingSites();
    // A number outside the list gives an empty name instead of reading past the end. Sites count
    // from 1, hence the - 1.
    const std::string name =
        site >= 1 && site <= static_cast<int>(sites.size()) ? sites[static_cast<std::size_t>(site - 1)] : "";
    std::string out = head(name + " · " + title.name, "utf-8");
    out += "<h1>" + name + " · " + title.name + "</h1>\r\n<p>请通过播放线路观看。</p>\r\n";
    out += kTail;
    return out;
}

namespace {

// The episode address the line was given, shown as the page received it.
std::string addressMarkup(std::string_view episodeAddress) {
    // Escaping keeps an address with several parameters intact on screen: the browser turns each
    // &amp; back into '&', so the element's text equals the address received.
    return "<p>正在播放：<span id=\"address\">" + htmlEscape(episodeAddress) + "</span></p>\r\n";
}

// The player: a video with controls playing the media file, and the episode address it was given.
std::string playerMarkup(std::string_view episodeAddress, std::string_view mediaPath) {
    std::string out =
        "<video id=\"screen\" controls autoplay width=\"600\" height=\"338\" "
        "style=\"background:#101820\" src=\"";
    // Both media paths lack a host, so the browser fetches the file from the server that sent the
    // page: the line's port for linePage, the portal's for embeddedPlayerPage.
    out += htmlEscape(mediaPath);
    out += "\"></video>\r\n";
    out += addressMarkup(episodeAddress);
    return out;
}

}  // namespace

std::string linePage(std::string_view lineName, std::string_view episodeAddress) {
    std::string out = head(lineName, "utf-8");
    out += "<h1>" + htmlEscape(lineName) + "</h1>\r\n";
    // Names the ordinary path even for a line with short videos, because serveLine swaps the file
    // behind that path.
    out += playerMarkup(episodeAddress, kEpisodeMediaPath);
    out += kTail;
    return out;
}

// The episode address appears twice for the viewer: in this outer page, and in the framed one,
// which gets it through the query of playerAddress.
std::string framedLinePage(std::string_view lineName, std::string_view episodeAddress,
                           std::string_view playerAddress) {
    std::string out = head(lineName, "utf-8");
    out += "<h1>" + htmlEscape(lineName) + "</h1>\r\n";
    out +=
        "<iframe id=\"player\" width=\"640\" height=\"420\" allow=\"autoplay; fullscreen\" "
        "allowfullscreen src=\"" +
        htmlEscape(playerAddress) + "\"></iframe>\r\n";
    out += addressMarkup(episodeAddress);
    out += kTail;
    return out;
}

// mediaPath is one of two fixed paths chosen by servePortal; the query's media value only selects
// between them and is not itself written into the page.
std::string embeddedPlayerPage(std::string_view episodeAddress, std::string_view mediaPath) {
    std::string out = head("player", "utf-8");
    out += playerMarkup(episodeAddress, mediaPath);
    out += kTail;
    return out;
}

// The short page a proxy in front of a service makes, not one of the portal's own.
std::string badGatewayPage() {
    return "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n"
           "<center><h1>502 Bad Gateway</h1></center>\r\n</body>\r\n</html>\r\n";
}

std::string notFoundPage(std::string_view target) {
    std::string out = head("404", "utf-8");
    // target is the request's own text, query included, and is therefore escaped.
    out += "<p>找不到页面：" + htmlEscape(target) + "</p>\r\n";
    out += kTail;
    return out;
}

}  // namespace velmora::portal
