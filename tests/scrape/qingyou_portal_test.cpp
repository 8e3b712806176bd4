// The second sample portal (青柚影视) over real HTTP: its results grid and JSON search, hostile keywords,
// episodes grouped by source, episode addresses through the first portal's playback lines, and the
// title that gains episodes on both portals.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "http/CurlLibrary.h"
#include "sample-portal/EpisodeGrowth.h"
#include "sample-portal/Portal.h"
#include "sample-portal/QingyouPortal.h"

namespace velmora::portal {
namespace {

using namespace std::chrono_literals;

struct Answer {
    long status = 0;
    std::string contentType;
    std::string body;
};

std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A GET of the address, its target sent exactly as written.
Answer fetch(const std::string& address) {
    Answer answer;
    EXPECT_TRUE(http::ensureCurlGlobal());
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);  // a bound for a broken portal, never reached otherwise
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK) << address;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    answer.contentType = type != nullptr ? type : "";
    curl_easy_cleanup(curl);
    return answer;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

// The values of attribute name="..." in the order they appear after marker.
std::vector<std::string> valuesAfter(const std::string& text, const std::string& marker,
                                     const std::string& name) {
    std::vector<std::string> values;
    for (auto pos = text.find(marker); pos != std::string::npos; pos = text.find(marker, pos + 1)) {
        const auto start = text.find(name + "=\"", pos);
        if (start == std::string::npos) {
            break;
        }
        const auto from = start + name.size() + 2;
        values.push_back(text.substr(from, text.find('"', from) - from));
    }
    return values;
}

// The episode links of each source panel, by panel: the hrefs in order.
std::vector<std::vector<std::string>> panels(const std::string& page) {
    std::vector<std::vector<std::string>> out;
    std::size_t pos = page.find("<div class=\"source-panel");
    while (pos != std::string::npos) {
        const std::size_t next = page.find("<div class=\"source-panel", pos + 1);
        const std::string panel =
            page.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
        out.push_back(valuesAfter(panel, "<a class=\"episode-list__link\"", "href"));
        pos = next;
    }
    return out;
}

class QingyouPortalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(portal_.listening()); }
    std::string at(const std::string& target) const { return portal_.baseUrl() + target; }

    QingyouPortal portal_;
};

struct SearchCase {
    const char* name;
    const char* query;  // the wd value as sent, percent-encoded
    std::vector<std::string> ids;
};

// Several candidates for one keyword, in catalogue order; a form's '+' is a space, spaces around the
// keyword do not count, ASCII and '&' match as written.
TEST_F(QingyouPortalTest, SearchGridsEveryTitleWhoseNameHoldsTheKeyword) {
    const SearchCase cases[] = {
        {"two candidates", "%E6%98%9F%E7%A0%82", {"xingsha", "xingsha-movie"}},  // 星砂
        {"a name and its next season", "%E9%9B%AA%E5%8E%9F%E8%BF%BD%E5%85%89", {"xueyuan", "xueyuan2"}},
        {"spaces around, as a form sends them", "++%E9%95%BF%E6%B2%B3%20", {"changhe"}},  // 长河
        {"an ampersand", "%26", {"xiari"}},
        {"a space inside a name", "%E8%BF%BD%E5%85%89+%E7%AC%AC", {"xueyuan2"}},  // 追光 第
        {"nothing found", "%E4%B8%8D%E5%AD%98%E5%9C%A8", {}},
        {"empty", "", {}},
        {"only spaces", "+++", {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer page = fetch(at(std::string("/search?wd=") + c.query));
        EXPECT_EQ(page.status, 200);
        EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(valuesAfter(page.body, "<li class=\"video-card ", "data-id"), c.ids);
        if (c.ids.empty()) {
            EXPECT_EQ(page.body.find("result-grid\""), std::string::npos);
            EXPECT_NE(page.body.find("<p class=\"search-empty\">没有找到"), std::string::npos);
        } else {
            EXPECT_NE(page.body.find("<span class=\"search-summary__count\">" + std::to_string(c.ids.size()) +
                                     "</span>"),
                      std::string::npos);
            // Each card links its title page and poster by path, and both are served.
            for (const std::string& id : c.ids) {
                EXPECT_NE(page.body.find("href=\"/detail/" + id + ".html\""), std::string::npos) << id;
                EXPECT_EQ(fetch(at("/detail/" + id + ".html")).status, 200) << id;
                EXPECT_NE(page.body.find("src=\"/static/poster/" + id + ".png\""), std::string::npos) << id;
            }
        }
        const Answer api = fetch(at(std::string("/api/search?wd=") + c.query));
        EXPECT_EQ(api.status, 200);
        EXPECT_EQ(api.contentType, "application/json; charset=utf-8");
        std::vector<std::string> apiIds;
        for (auto pos = api.body.find("{\"id\":\""); pos != std::string::npos;
             pos = api.body.find("{\"id\":\"", pos + 1)) {
            const auto from = pos + 7;
            apiIds.push_back(api.body.substr(from, api.body.find('"', from) - from));
        }
        EXPECT_EQ(apiIds, c.ids);
        EXPECT_NE(api.body.find(",\"total\":" + std::to_string(c.ids.size()) + ","), std::string::npos);
    }
}

TEST_F(QingyouPortalTest, JsonSearchAnswersWholeCards) {
    EXPECT_EQ(fetch(at("/api/search?wd=%E6%98%9F%E7%A0%82")).body,
              R"({"code":200,"msg":"ok","wd":"星砂","total":2,"list":[)"
              R"({"id":"xingsha","name":"星砂旅人","year":2024,"category":"动漫","remarks":"全26集",)"
              R"("poster":"/static/poster/xingsha.png","detail":"/detail/xingsha.html"},)"
              R"({"id":"xingsha-movie","name":"星砂旅人 剧场版：浮空岛","year":2026,"category":"电影",)"
              R"("remarks":"正片","poster":"/static/poster/xingsha-movie.png",)"
              R"("detail":"/detail/xingsha-movie.html"}]})");
}

// A keyword is any bytes: markup, quotes, control bytes and broken UTF-8 come back escaped and well
// formed, on the page and in the JSON; an overlong keyword is refused rather than searched.
TEST_F(QingyouPortalTest, HostileKeywordsComeBackEscapedAndWellFormed) {
    const std::string query = "%3Cscript%3E%22%27%26%01%FF%E6%98";  // <script>"'& \x01 \xFF, cut-off 星
    const Answer page = fetch(at("/search?wd=" + query));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    const std::string escaped =
        "&lt;script&gt;&quot;&#39;&amp;\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";
    // In the title, the search field and the empty-result text.
    EXPECT_EQ(occurrences(page.body, escaped), 3U) << page.body;
    EXPECT_EQ(page.body.find('\x01'), std::string::npos);
    EXPECT_EQ(page.body.find('\xFF'), std::string::npos);

    EXPECT_EQ(fetch(at("/api/search?wd=" + query)).body,
              "{\"code\":200,\"msg\":\"ok\",\"wd\":\"\\u003cscript\\u003e\\\"'\\u0026"
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"total\":0,\"list\":[]}");
    EXPECT_EQ(fetch(at("/api/search?wd=%5C%7F")).body,
              "{\"code\":200,\"msg\":\"ok\",\"wd\":\"\\\\\xEF\xBF\xBD\",\"total\":0,\"list\":[]}");

    // 120 bytes are searched, 121 are not.
    const std::string longest(120, 'a');
    EXPECT_EQ(fetch(at("/api/search?wd=" + longest)).status, 200);
    const Answer tooLong = fetch(at("/api/search?wd=" + longest + "a"));
    EXPECT_EQ(tooLong.status, 400);
    EXPECT_EQ(tooLong.body, R"({"code":400,"msg":"keyword too long"})");
    const Answer tooLongPage = fetch(at("/search?wd=" + longest + "a"));
    EXPECT_EQ(tooLongPage.status, 200);
    EXPECT_NE(tooLongPage.body.find("<p class=\"search-empty\">关键词太长，请输入片名。</p>"),
              std::string::npos);
    EXPECT_EQ(tooLongPage.body.find(longest), std::string::npos);
}

// A catalogue name and blurb with '&' and '<' are escaped on the title page as in the JSON.
TEST_F(QingyouPortalTest, CatalogueTextIsEscapedToo) {
    const Answer page = fetch(at("/detail/xiari.html"));
    EXPECT_NE(page.body.find("<h1 class=\"detail-hero__title\">夏日 &amp; 猫</h1>"), std::string::npos);
    EXPECT_NE(page.body.find("<p class=\"detail-hero__blurb\">&lt;一个夏天&gt;，一只不肯回家的猫。</p>"),
              std::string::npos);
    EXPECT_EQ(page.body.find("<一个夏天>"), std::string::npos);
}

struct GroupCase {
    const char* id;
    std::vector<std::string> sources;
    std::vector<int> episodes;  // per source
    std::string lastLabel;      // of the first source
    bool latestMarked;          // a series still airing marks its latest episode
};

// One panel per source, each with its own number of episodes linked by path; every link is a page the
// portal serves and the one after the last is not.
TEST_F(QingyouPortalTest, TitlePagesGroupEpisodesBySource) {
    const GroupCase cases[] = {
        {"changhe", {"极速云", "高清源", "备用源"}, {20, 20, 15}, "第20集", false},
        {"xueyuan", {"极速云", "高清源", "备用源"}, {30, 30, 28}, "第30集", true},
        {"xingsha-movie", {"高清源", "备用源"}, {2, 1}, "预告", false},
        {"denghuo", {"高清源"}, {6}, "第6集", false},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.id);
        const Answer page = fetch(at("/detail/" + std::string(c.id) + ".html"));
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(valuesAfter(page.body, "<div class=\"source-panel", "data-source"), c.sources);
        const auto links = panels(page.body);
        ASSERT_EQ(links.size(), c.episodes.size());
        for (std::size_t s = 0; s < links.size(); ++s) {
            SCOPED_TRACE(s + 1);
            const std::string prefix = "/play/" + std::string(c.id) + "/" + std::to_string(s + 1) + "/";
            ASSERT_EQ(links[s].size(), static_cast<std::size_t>(c.episodes[s]));
            EXPECT_EQ(links[s].front(), prefix + "1.html");
            EXPECT_EQ(links[s].back(), prefix + std::to_string(c.episodes[s]) + ".html");
            EXPECT_EQ(fetch(at(links[s].back())).status, 200);
            EXPECT_EQ(fetch(at(prefix + std::to_string(c.episodes[s] + 1) + ".html")).status, 404);
        }
        EXPECT_NE(page.body.find(">" + c.lastLabel + "</a></li>\n      </ul>"), std::string::npos);
        EXPECT_EQ(occurrences(page.body, "episode-list__item is-new"),
                  c.latestMarked ? c.episodes.size() : 0U);
    }
    for (const char* target : {"/play/changhe/4/1.html", "/play/changhe/0/1.html", "/play/changhe/1/-1.html",
                               "/play/changhe/1/1x.html", "/play/changhe/1.html", "/play/none/1/1.html"}) {
        EXPECT_EQ(fetch(at(target)).status, 404) << target;
    }
}

TEST_F(QingyouPortalTest, JsonDetailListsEachSourcesEpisodesWithAbsoluteAddresses) {
    const std::string play = "http://" + portal_.host() + "/play/xingsha-movie/";
    EXPECT_EQ(fetch(at("/api/detail?id=xingsha-movie")).body,
              R"({"code":200,"msg":"ok","item":{"id":"xingsha-movie","name":"星砂旅人 剧场版：浮空岛",)"
              R"("year":2026,"category":"电影","remarks":"正片","poster":"/static/poster/xingsha-movie.png",)"
              R"("detail":"/detail/xingsha-movie.html","blurb":"第七座浮空岛坠落之前的一夜。","sources":[)"
              R"({"name":"高清源","episodes":[{"label":"正片","url":")" +
                  play + R"(1/1.html"},{"label":"预告","url":")" + play +
                  R"(1/2.html"}]},{"name":"备用源","episodes":[{"label":"正片","url":")" + play +
                  R"(2/1.html"}]}]}})");
    for (const char* target : {"/api/detail?id=none", "/api/detail", "/api/other"}) {
        const Answer answer = fetch(at(target));
        EXPECT_EQ(answer.status, 404) << target;
        EXPECT_EQ(answer.contentType, "application/json; charset=utf-8");
        EXPECT_EQ(answer.body, R"({"code":404,"msg":"not found"})") << target;
    }
    const Answer page = fetch(at("/detail/none.html?<b>"));
    EXPECT_EQ(page.status, 404);
    EXPECT_NE(page.body.find("找不到页面：/detail/none.html?&lt;b&gt;"), std::string::npos);
}

TEST_F(QingyouPortalTest, PostersArePngFilesOfTheirOwn) {
    std::vector<std::string> seen;
    for (const QingyouTitle& title : qingyouCatalogue()) {
        SCOPED_TRACE(title.id);
        const Answer poster = fetch(at("/static/poster/" + title.id + ".png"));
        ASSERT_EQ(poster.status, 200);
        EXPECT_EQ(poster.contentType, "image/png");
        EXPECT_EQ(poster.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(std::find(seen.begin(), seen.end(), poster.body), seen.end());
        seen.push_back(poster.body);
    }
    EXPECT_EQ(fetch(at("/static/poster/none.png")).status, 404);
}

// An episode address from either form of the title page plays through each playback line exactly as a
// first-portal row does: the line's prefix plus the address.
TEST(QingyouLinesTest, EpisodeAddressesPlayThroughTheFirstPortalsLines) {
    Portal lines;
    QingyouPortal portal;
    ASSERT_TRUE(lines.listening());
    ASSERT_TRUE(portal.listening());
    hosts::HostConfig config;
    for (int line = 1; line < kLineCount; ++line) {
        config.lineHosts[static_cast<std::size_t>(line)] = lines.lineHost(line);
    }
    const std::string address = portal.baseUrl() + "/play/fengling/2/9.html";
    EXPECT_NE(fetch(portal.baseUrl() + "/detail/fengling.html").body.find("href=\"/play/fengling/2/9.html\""),
              std::string::npos);
    EXPECT_NE(fetch(portal.baseUrl() + "/api/detail?id=fengling").body.find("\"url\":\"" + address + "\""),
              std::string::npos);
    for (int line = 1; line < kLineCount; ++line) {
        SCOPED_TRACE(line);
        const Answer played = fetch(hosts::linePrefix(config, line) + address);
        EXPECT_EQ(played.status, 200);
        EXPECT_NE(played.body.find(line == kFramedLine ? "<iframe id=\"player\"" : "<video id=\"screen\""),
                  std::string::npos);
        EXPECT_NE(played.body.find("<span id=\"address\">" + address + "</span>"), std::string::npos);
    }
}

// What a title page says about 雪原追光's episodes: how many the first portal lists, and how many each
// of the second portal's sources lists.
struct Listed {
    std::size_t first;
    std::vector<std::size_t> second;

    bool operator==(const Listed&) const = default;
};

Listed listed(const Portal& first, const QingyouPortal& second) {
    Listed out{occurrences(fetch(first.baseUrl() + "/tv/xueyuan.html").body, "<a data-num=\""), {}};
    for (const auto& links : panels(fetch(second.baseUrl() + "/detail/xueyuan.html").body)) {
        out.second.push_back(links.size());
    }
    return out;
}

// One growth shared by both portals: each add() is one more episode of 雪原追光 on both, on every
// source, served, and marked new; a portal without the growth and every other title stay as they were.
TEST(EpisodeGrowthTest, TheGrowingTitleGainsAnEpisodeOnBothPortals) {
    auto growth = std::make_shared<EpisodeGrowth>();
    Portal first({.growth = growth});
    QingyouPortal second({.growth = growth});
    Portal still;
    QingyouPortal stillSecond;
    ASSERT_TRUE(first.listening() && second.listening() && still.listening() && stillSecond.listening());

    EXPECT_EQ(listed(first, second), (Listed{30, {30, 30, 28}}));
    EXPECT_EQ(fetch(first.baseUrl() + "/play/xueyuan/31.html").status, 404);
    EXPECT_EQ(growth->add(), 1);
    EXPECT_EQ(listed(first, second), (Listed{31, {31, 31, 29}}));
    EXPECT_EQ(listed(still, stillSecond), (Listed{30, {30, 30, 28}}));
    EXPECT_EQ(fetch(first.baseUrl() + "/play/xueyuan/31.html").status, 200);
    EXPECT_EQ(fetch(second.baseUrl() + "/play/xueyuan/1/31.html").status, 200);
    EXPECT_NE(fetch(first.baseUrl() + "/index.php?kw=%E9%9B%AA%E5%8E%9F%E8%BF%BD%E5%85%89")
                  .body.find("<p>全31集</p>"),
              std::string::npos);
    const std::string detail = fetch(second.baseUrl() + "/detail/xueyuan.html").body;
    EXPECT_NE(detail.find("<li class=\"episode-list__item is-new\"><a class=\"episode-list__link\" "
                          "href=\"/play/xueyuan/1/31.html\">第31集</a></li>"),
              std::string::npos);
    EXPECT_EQ(occurrences(detail, "episode-list__item is-new"), 3U);
    EXPECT_NE(fetch(second.baseUrl() + "/api/search?wd=%E9%9B%AA%E5%8E%9F")
                  .body.find("\"remarks\":\"更新至第31集\""),
              std::string::npos);
    EXPECT_EQ(growth->add(), 2);
    EXPECT_EQ(listed(first, second), (Listed{32, {32, 32, 30}}));
    // No other title grows.
    EXPECT_EQ(occurrences(fetch(first.baseUrl() + "/tv/haigang.html").body, "<a data-num=\""), 36U);
    EXPECT_EQ(panels(fetch(second.baseUrl() + "/detail/xueyuan2.html").body).front().size(), 8U);
}

TEST(EpisodeGrowthTest, StopsAtItsBound) {
    EpisodeGrowth growth;
    for (int i = 0; i < kMaxAddedEpisodes + 3; ++i) {
        growth.add();
    }
    EXPECT_EQ(growth.added(), 500);
    EXPECT_EQ(growth.add(), 500);
}

// With an interval the growth adds by itself, telling each new count, until it is stopped.
TEST(EpisodeGrowthTest, AddsOnItsOwnEachInterval) {
    std::mutex mutex;
    std::condition_variable told;
    std::vector<int> counts;
    EpisodeGrowth growth(1ms, [&](int added) {
        std::lock_guard lock(mutex);
        counts.push_back(added);
        told.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(told.wait_for(lock, 10s, [&] { return counts.size() >= 3; }));
    }
    growth.stop();
    const int stoppedAt = growth.added();
    std::lock_guard lock(mutex);
    EXPECT_EQ(static_cast<int>(counts.size()), stoppedAt);
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + 3), (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace velmora::portal
