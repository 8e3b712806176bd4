#include "support/TitlePages.h"

#include "text/CodePage.h"

namespace velmora::testing {

namespace {

// The charset is only declared here; it does not choose the conversion, so a page can declare one
// encoding and carry another.
std::string pageHead(const std::string& charset) {
    return "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"" + charset +
           "\" />\r\n</head>\r\n<body>\r\n";
}

}  // namespace

// count must not be negative: the cast would turn -1 into a huge length and the string constructor
// would throw.
std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

Text episodePage(const Entries& episodes, const EpisodeLayout& layout) {
    std::string page = pageHead(layout.charset);
    page += spaces(68) + "<a data-num=\"0\" data-daochu=\"to=x\" href=\"http://before.example/0.html\">\r\n" +
            spaces(72) + "预告\r\n" + spaces(68) + "</a>\r\n";
    page += spaces(20) + "<div class=\"num-tab-main g-clear js-tab\" style=\"display:block;\">\r\n";
    for (const auto& [number, address] : episodes) {
        // With the default layout the entry ("3", "a.example/3.html") becomes an anchor with
        // data-num="3", a line break, 72 spaces and the label 第3集.
        page += spaces(layout.anchorIndent) + "<a data-num=\"" + number +
                "\" data-daochu=\"to=site\" href=\"http://" + address + "\">" + layout.addressLineEnd +
                spaces(layout.labelIndent) + "第" + number + "集\r\n" + spaces(68) + "</a>\r\n";
    }
    page += spaces(20) + "</div>\r\n";
    // Without this block the section is followed directly by the end of the body, so a reader
    // finds no later block to mark where the episodes stop.
    if (layout.relatedVideos) {
        page +=
            "<div data-block=\"tj-xiangguan\" class=\"shipin p-mod g-clear \" monitor-desc=\"相关视频\">\r\n";
        page += spaces(68) +
                "<a data-num=\"99\" data-daochu=\"to=x\" href=\"http://related.example/99.html\">\r\n" +
                spaces(72) + "相关\r\n" + spaces(68) + "</a>\r\n</div>\r\n";
    }
    page += "</body>\r\n</html>\r\n";
    return text::utf8ToGbk(page);
}

Text tilePage(const Entries& tiles, const TileLayout& layout) {
    std::string page = pageHead(layout.charset);
    page += spaces(8) +
            "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block;\">\r\n";
    for (const auto& [title, address] : tiles) {
        // titleClose also ends the li tag and addressOpen starts the link, so a changed knob must
        // keep the pieces fitting together.
        page += spaces(12) + layout.titleOpen + title + layout.titleClose + layout.addressOpen + address +
                "' data-daochu=to=site class='js-link'><img src='/p.png' /></a></li>\r\n";
    }
    page += spaces(8) + "\t</ul>\r\n";
    if (layout.pagination) {
        page += spaces(8) +
                "<div class=\"juji-page\"><div monitor-desc='分页' id='js-ew-page' data-block='js-ew-page'  "
                "class='ew-page'></div></div>\r\n";
    }
    page += "</body>\r\n</html>\r\n";
    return layout.utf8Bytes ? page : text::utf8ToGbk(page);
}

Text sourcePage(const std::vector<std::string>& addresses, const std::vector<std::string>& further) {
    std::string page = pageHead("gbk");
    page += "<div class=\"sites\">\r\n    <span class=\"txt\">站点排序：</span>\r\n";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // Sites are numbered from 1: addresses[0] gets data-site="1" and the label 站点1.
        const std::string site = std::to_string(i + 1);
        page += "    <a class=\"site\" data-site=\"" + site + "\" href=\"http://" + addresses[i] + "\">站点" +
                site + "</a>\r\n";
    }
    // This block stands inside the sites div and its anchors have the same class and href form, so
    // only this opening tag separates them from the listed sites. It is written even when further
    // is empty.
    page += spaces(40) + "<div class=\"zd-more-list js-zdmore-wrap g-clear\">\r\n";
    for (const std::string& address : further) {
        page += spaces(44) + "<a class=\"site\" data-site=\"x\" href=\"http://" + address + "\">更多</a>\r\n";
    }
    page += spaces(40) + "</div>\r\n</div>\r\n</body>\r\n</html>\r\n";
    return text::utf8ToGbk(page);
}

Text listPage(const std::vector<std::string>& titles, const std::string& lineEnd) {
    std::string page = pageHead("gbk") + "<ul>\r\n";
    for (const std::string& title : titles) {
        // lineEnd comes straight after the closing span, so it decides what a marker made of
        // "</span>" and a line break meets.
        page += "<li><p class=\"title\">\r\n<span class=\"s1\">" + title + "</span>" + lineEnd +
                "<span class=\"s2\">更新</span></p></li>\r\n";
    }
    page += "</ul>\r\n</body>\r\n</html>\r\n";
    return text::utf8ToGbk(page);
}

Entries numberedEntries(int count, const std::string& host) {
    Entries entries;
    // A count of zero or less gives an empty list.
    for (int i = 1; i <= count; ++i) {
        entries.emplace_back(std::to_string(i), host + "/play/" + std::to_string(i) + ".html");
    }
    return entries;
}

std::vector<Row> rowsFor(const Entries& entries) {
    std::vector<Row> rows;
    for (const auto& [label, address] : entries) {
        // Only the label is converted; the address is passed on byte for byte behind the scheme.
        rows.push_back({text::utf8ToGbk(label), "http://" + address});
    }
    return rows;
}

}  // namespace velmora::testing
