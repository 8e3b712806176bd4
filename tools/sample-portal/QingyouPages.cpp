/*
 * Builds each reply as one string from catalogue titles and request text, with no state kept
 * between calls. HTML pages share a frame: a head that leaves the body open, a header with the
 * search box, the page's own content and a common tail. Search picks the titles first, and the
 * same result list can then feed either the HTML page or the JSON. Both formats take their paths,
 * labels and episode counts from the same helpers, so they describe the same episodes. Text is
 * escaped where it enters the output: HTML escaping for pages, jsonString for JSON.
 */
#include "sample-portal/QingyouPages.h"

#include "sample-portal/PortalPages.h"
#include "sample-portal/WebText.h"

namespace velmora::portal {

namespace {

constexpr std::string_view kSiteName = "青柚影视";

// Request text for a page: well-formed UTF-8, markup escaped.
std::string shown(std::string_view text) {
    // Escaping comes last, so no later step can bring raw markup back into the text.
    return htmlEscape(validUtf8(text));
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged, so lowering can't
// damage Chinese text. It also doesn't depend on the locale.
char asciiLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The length stays the same, so a size limit checked after lowering means the same as one checked
// before.
std::string asciiLowered(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        ch = asciiLower(ch);
    }
    return out;
}

// Returns a view into the caller's text, which must outlive it. Text of blanks alone ends up
// empty; the empty() tests come first because front() and back() need at least one character.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// title and bodyClass go in as they are, so callers must pass text that is already escaped. The
// body element is left open for the page's content and kTail.
std::string head(std::string_view title, std::string_view bodyClass) {
    std::string out =
        "<!doctype html>\n<html lang=\"zh-CN\">\n<head>\n  <meta charset=\"utf-8\">\n"
        "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n  <title>";
    out += title;
    out += " - ";
    out += kSiteName;
    out +=
        "</title>\n  <style>\n"
        "    body{margin:0;font-family:system-ui,sans-serif;background:#fafaf7;color:#222}\n"
        "    .site-header{display:flex;gap:16px;align-items:center;padding:12px 24px;background:#2f7d4f}\n"
        "    .site-header a{color:#fff;text-decoration:none}\n"
        "    .container{padding:16px 24px}\n"
        "    .result-grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(168px,1fr));gap:16px;"
        "list-style:none;padding:0}\n"
        "    .video-card__poster{display:block;width:160px;height:220px}\n"
        "    .episode-list{display:flex;flex-wrap:wrap;gap:8px;list-style:none;padding:0}\n"
        "    .episode-list__link{display:block;padding:4px 10px;border:1px solid #ccc;border-radius:4px}\n"
        "    .episode-list__item.is-new .episode-list__link{border-color:#2f7d4f}\n"
        "  </style>\n</head>\n<body class=\"";
    out += bodyClass;
    out += "\">\n";
    return out;
}

// Takes the raw keyword and escapes it here, quotes included, because it lands inside a
// double-quoted attribute. Pages without a search pass an empty keyword, which leaves the box
// blank.
std::string siteHeader(std::string_view keyword) {
    std::string out = "<header class=\"site-header\">\n  <a class=\"site-header__logo\" href=\"/\">";
    out += kSiteName;
    out +=
        "</a>\n  <form class=\"search-form\" action=\"/search\" method=\"get\" role=\"search\">\n"
        "    <input class=\"search-form__input\" type=\"search\" name=\"wd\" value=\"";
    out += shown(keyword);
    out +=
        "\" placeholder=\"搜索片名\">\n"
        "    <button class=\"search-form__button\" type=\"submit\">搜索</button>\n  </form>\n</header>\n";
    return out;
}

// Closes the body and html elements that head() opened, so it must come last on a page.
constexpr std::string_view kTail = "</body>\n</html>\n";

// Only films and anime have a modifier of their own; any other category, such as 纪录片, is styled as
// a series.
std::string cardModifier(const QingyouTitle& title) {
    if (title.category == "电影") {
        return "video-card--movie";
    }
    if (title.category == "动漫") {
        return "video-card--anime";
    }
    return "video-card--series";
}

// One card of a grid: poster and badge in the cover link, the title (linked again) and its year and
// category below.
std::string card(const QingyouTitle& title) {
    // Escaped once and used in two attributes and the heading. The id and category are inserted as
    // they stand, so the catalogue must keep markup characters out of them.
    const std::string name = htmlEscape(title.name);
    const std::string detail = qingyouDetailPath(title);
    std::string out =
        "    <li class=\"video-card " + cardModifier(title) + "\" data-id=\"" + title.id + "\">\n";
    out += R"(      <a class="video-card__cover" href=")" + detail + "\" title=\"" + name + "\">\n";
    out += R"(        <img class="video-card__poster" src=")" + qingyouPosterPath(title) + "\" alt=\"" +
           name + "\" loading=\"lazy\" width=\"160\" height=\"220\">\n";
    out += "        <span class=\"video-card__badge\">" + qingyouRemarks(title) + "</span>\n      </a>\n";
    out += "      <div class=\"video-card__body\">\n";
    out += R"(        <h3 class="video-card__title"><a href=")" + detail + "\">" + name + "</a></h3>\n";
    out += R"(        <p class="video-card__meta"><span class="video-card__year">)" +
           std::to_string(title.year) + "</span> · <span class=\"video-card__category\">" + title.category +
           "</span></p>\n";
    out += "      </div>\n    </li>\n";
    return out;
}

// An empty list still gives a valid, empty ul element.
std::string grid(const std::vector<QingyouTitle>& titles) {
    std::string out = "  <ul class=\"result-grid\">\n";
    for (const QingyouTitle& title : titles) {
        out += card(title);
    }
    out += "  </ul>\n";
    return out;
}

}  // namespace

// Uses the same trimming and limit as qingyouSearch, which returns an empty list both for a
// refused keyword and for no match; this tells the two apart. The limit counts bytes: 40 Chinese
// characters of three bytes each make 120 and pass, 41 make 123 and don't.
bool qingyouKeywordTooLong(std::string_view keyword) {
    return trimmed(keyword).size() > kQingyouMaxKeyword;
}

std::vector<QingyouTitle> qingyouSearch(const std::vector<QingyouTitle>& titles, std::string_view keyword) {
    std::vector<QingyouTitle> found;
    const std::string wanted = asciiLowered(trimmed(keyword));
    // An empty string is found in every name, so without this test a blank keyword would return
    // the whole catalogue.
    if (wanted.empty() || wanted.size() > kQingyouMaxKeyword) {
        return found;
    }
    for (const QingyouTitle& title : titles) {
        // A byte search is enough: in UTF-8 a whole character can't match in the middle of
        // another. The unescaped name is searched, so "&" finds 夏日 & 猫, and 星砂 finds both titles
        // that contain it.
        if (asciiLowered(title.name).find(wanted) != std::string::npos) {
            found.push_back(title);
        }
    }
    return found;
}

// The id goes into the path without any encoding, so it must stay plain ASCII that is valid in a
// URL and an attribute.
std::string qingyouDetailPath(const QingyouTitle& title) {
    return "/detail/" + title.id + ".html";
}

std::string qingyouPosterPath(const QingyouTitle& title) {
    return "/static/poster/" + title.id + ".png";
}

// Source 3 of xueyuan is 2 behind its 30 episodes, so its last address is /play/xueyuan/3/28.html.
std::string qingyouEpisodePath(const QingyouTitle& title, int source, int part) {
    return "/play/" + title.id + "/" + std::to_string(source) + "/" + std::to_string(part) + ".html";
}

// Shows the titles in the order given; no sorting by date happens here.
std::string qingyouHomePage(const std::vector<QingyouTitle>& titles) {
    std::string out = head("首页", "page-home");
    out += siteHeader({});
    out += "<main class=\"container\">\n  <h1 class=\"section-title\">最近更新</h1>\n";
    out += grid(titles);
    out += "</main>\n";
    out += kTail;
    return out;
}

std::string qingyouSearchPage(std::string_view keyword, const std::vector<QingyouTitle>& results,
                              bool tooLong) {
    // A refused keyword is not echoed: both the page title and the search box stay empty of it.
    const std::string shownKeyword = tooLong ? std::string() : shown(trimmed(keyword));
    std::string out = head("“" + shownKeyword + "”的搜索结果", "page-search");
    // siteHeader escapes for itself, so it gets the trimmed keyword and not shownKeyword; escaping
    // twice would show "&" as "&amp;".
    out += siteHeader(tooLong ? std::string_view() : trimmed(keyword));
    out += "<main class=\"container\">\n";
    // Tested before the empty case, because a refused keyword has no results either and would
    // otherwise be reported as not found.
    if (tooLong) {
        out += "  <p class=\"search-empty\">关键词太长，请输入片名。</p>\n";
    } else if (results.empty()) {
        out += "  <p class=\"search-empty\">没有找到与“" + shownKeyword + "”相关的影片。</p>\n";
    } else {
        out += "  <h1 class=\"search-summary\">找到 <span class=\"search-summary__count\">" +
               std::to_string(results.size()) + "</span> 部与“<em class=\"search-summary__keyword\">" +
               shownKeyword + "</em>”相关的影片</h1>\n";
        out += grid(results);
    }
    out += "</main>\n";
    out += kTail;
    return out;
}

std::string qingyouDetailPage(const QingyouTitle& title) {
    const std::string name = htmlEscape(title.name);
    std::string out = head(name, "page-detail");
    out += siteHeader({});
    out += R"(<main class="container detail" data-id=")" + title.id + "\">\n";
    out += "  <section class=\"detail-hero\">\n";
    out += R"(    <img class="detail-hero__poster" src=")" + qingyouPosterPath(title) + "\" alt=\"" + name +
           "\" width=\"160\" height=\"220\">\n";
    out +=
        "    <div class=\"detail-hero__info\">\n      <h1 class=\"detail-hero__title\">" + name + "</h1>\n";
    out += "      <p class=\"detail-hero__meta\"><span>" + std::to_string(title.year) + "</span> / <span>" +
           title.category + "</span> / <span class=\"detail-hero__remarks\">" + qingyouRemarks(title) +
           "</span></p>\n";
    out += "      <p class=\"detail-hero__blurb\">" + htmlEscape(title.blurb) +
           "</p>\n    </div>\n  </section>\n";
    out += "  <section class=\"play-sources\">\n    <div class=\"source-tabs\" role=\"tablist\">\n";
    // Tabs and panels are tied by number: data-target "source-1" names the panel whose id is
    // "source-1". Both loops must count alike and mark the first entry active, so that the open
    // tab matches the visible panel.
    for (std::size_t s = 0; s < title.sources.size(); ++s) {
        out += "      <button class=\"source-tabs__tab" + std::string(s == 0 ? " is-active" : "") +
               R"(" role="tab" data-target="source-)" + std::to_string(s + 1) + "\">" +
               title.sources[s].name + "</button>\n";
    }
    out += "    </div>\n";
    for (std::size_t s = 0; s < title.sources.size(); ++s) {
        const QingyouSource& source = title.sources[s];
        // Counted per source, so the part marked as new is the last one this source has: for
        // xueyuan, part 30 on the first source but part 28 on the third.
        const int count = sourceEpisodes(title, source);
        const int number = static_cast<int>(s + 1);
        out += "    <div class=\"source-panel" + std::string(s == 0 ? " is-active" : "") + "\" id=\"source-" +
               std::to_string(number) + "\" data-source=\"" + source.name + "\">\n";
        out += "      <h2 class=\"source-panel__name\">" + source.name + "</h2>\n";
        out += "      <ul class=\"episode-list\">\n";
        for (int part = 1; part <= count; ++part) {
            // The latest part of a series still airing is marked as new, by a class only: the link's
            // text stays the label.
            const bool latest = !title.finished && part == count;
            out += "        <li class=\"episode-list__item" + std::string(latest ? " is-new" : "") +
                   R"("><a class="episode-list__link" href=")" + qingyouEpisodePath(title, number, part) +
                   "\">" + qingyouLabel(title, part) + "</a></li>\n";
        }
        out += "      </ul>\n    </div>\n";
    }
    out += "  </section>\n</main>\n";
    out += kTail;
    return out;
}

// The caller must check source and part against the title first. A part beyond the list is not
// refused here; it simply gets a numbered label.
std::string qingyouPlayPage(const QingyouTitle& title, int source, int part) {
    const std::string heading = htmlEscape(title.name) + " " + qingyouLabel(title, part);
    std::string out = head(heading, "page-play");
    out += siteHeader({});
    // at() throws std::out_of_range for a source the title lacks. Source 0 is caught too, since -1
    // converts to the largest size_t.
    out += "<main class=\"container\">\n  <h1>" + heading + "</h1>\n  <p>" +
           title.sources.at(static_cast<std::size_t>(source - 1)).name +
           " · 请通过播放线路观看。</p>\n</main>\n";
    out += kTail;
    return out;
}

std::string qingyouNotFoundPage(std::string_view target) {
    std::string out = head("404", "page-error");
    out += siteHeader({});
    // The target comes from the request, so it passes through shown() before it is put in the
    // page.
    out +=
        "<main class=\"container\">\n  <p class=\"error\">找不到页面：" + shown(target) + "</p>\n</main>\n";
    out += kTail;
    return out;
}

namespace {

// The names go in without HTML escaping, since jsonString supplies the quoting here. The closing
// brace must stay the last character: qingyouDetailJson removes it to add more fields to the same
// object.
std::string jsonSummary(const QingyouTitle& title) {
    return "{\"id\":" + jsonString(title.id) + ",\"name\":" + jsonString(title.name) +
           ",\"year\":" + std::to_string(title.year) + ",\"category\":" + jsonString(title.category) +
           ",\"remarks\":" + jsonString(qingyouRemarks(title)) +
           ",\"poster\":" + jsonString(qingyouPosterPath(title)) +
           ",\"detail\":" + jsonString(qingyouDetailPath(title)) + "}";
}

}  // namespace

// Gives back the keyword trimmed, the form in which it is searched. With no results, total is 0
// and list is an empty array, still under code 200.
std::string qingyouSearchJson(std::string_view keyword, const std::vector<QingyouTitle>& results) {
    std::string out = R"({"code":200,"msg":"ok","wd":)" + jsonString(trimmed(keyword)) +
                      ",\"total\":" + std::to_string(results.size()) + ",\"list\":[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The comma goes before each entry but the first, so the array has no trailing comma,
        // which JSON forbids.
        out += (i == 0 ? "" : ",") + jsonSummary(results[i]);
    }
    out += "]}";
    return out;
}

std::string qingyouDetailJson(const QingyouTitle& title, std::string_view host) {
    std::string out = R"({"code":200,"msg":"ok","item":)" + jsonSummary(title);
    out.pop_back();  // the summary's closing brace: the item goes on
    out += ",\"blurb\":" + jsonString(title.blurb) + ",\"sources\":[";
    for (std::size_t s = 0; s < title.sources.size(); ++s) {
        const QingyouSource& source = title.sources[s];
        // One operand must be a std::string, because two plain character pointers can't be added;
        // the same holds for the episode entries below.
        out += (s == 0 ? "" : ",") + std::string("{\"name\":") + jsonString(source.name) + ",\"episodes\":[";
        // The same count as on the title page, so both list the same episodes for a source.
        const int count = sourceEpisodes(title, source);
        for (int part = 1; part <= count; ++part) {
            out += (part == 1 ? "" : ",") + std::string("{\"label\":") +
                   jsonString(qingyouLabel(title, part)) + ",\"url\":" +
                   jsonString("http://" + std::string(host) +
                              qingyouEpisodePath(title, static_cast<int>(s + 1), part)) +
                   "}";
        }
        out += "]}";
    }
    // Closes the sources array, then the item whose brace was removed above, then the whole reply.
    out += "]}}";
    return out;
}

// Starts with the same code and msg fields as the successful replies, so a client can read code
// first and look for list or item only when it is 200.
std::string qingyouErrorJson(int code, std::string_view message) {
    return "{\"code\":" + std::to_string(code) + ",\"msg\":" + jsonString(message) + "}";
}

}  // namespace velmora::portal
