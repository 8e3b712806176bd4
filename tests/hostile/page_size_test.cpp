// Oversized pages: a title page of several megabytes of near-miss markers (every marker almost there:
// one space short, one letter off, the closing marker missing), and list pages with 10,000 titles. The
// parsers end, find exactly the real entries and nothing in the noise.

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "scrape/RollerMenuLoader.h"
#include "session/ListPages.h"
#include "text/CodePage.h"

namespace velmora::hostile {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kNoiseBytes = 6 * 1024 * 1024;

// Lines that each almost hold one of the scrapers' markers.
std::string nearMissNoise() {
    const std::string lines[] = {
        spaces(19) + "<div class=\"num-tab-main\">\r\n",  // one space short of the section
        spaces(20) + "<div class=\"num-tab-mai\">\r\n",
        spaces(67) + "<a data-num=\"1\" data-daochu=\"to=x\" href=\"http://noise.test/1\">\r\n",
        spaces(68) + "<a data-num=\"2\" data-daochu=\"to=x\" href=\"http://noise.test/2\">\n" + spaces(10) +
            "\r\n",
        spaces(8) + "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block\">\r\n",
        "<li title='noise' class='w-newfigure w-newfigure-180x153'><a href='http://noise.test/3' "
        "data-daochu=to=",
        "<li  title='noise' class='w-newfigure w-newfigure-180x152'>\r\n",
        "<span class=\"txt\">site order</span><a href=\"http://noise.test/4\">\r\n",
        "<span class=\"s1\">noise</span>\n",
        std::string("<a data-num=\"") + "\" href=\"http://",  // markers that open and never close
    };
    std::string noise;
    noise.reserve(kNoiseBytes + 200);
    for (std::size_t i = 0; noise.size() < kNoiseBytes; ++i) {
        noise += lines[i % std::size(lines)];
    }
    return noise;
}

TEST(HugeTitlePage, NearMissMarkersYieldNoRowAndTheChainEnds) {
    int requests = 0;
    EXPECT_TRUE(servedRows(120s, nearMissNoise(), &requests).empty());
    EXPECT_EQ(requests, 3);
}

TEST(HugeTitlePage, RealSectionAfterTheNoiseIsFoundExactly) {
    const auto episodes = numberedEntries(40, "v.test");
    EXPECT_EQ(servedRows(120s, nearMissNoise() + episodePage(episodes)), rowsFor(episodes));
}

std::string listPage(int titles) {
    std::string page = "<html><body><ul>\r\n";
    for (int i = 1; i <= titles; ++i) {
        page += "<li><span class=\"s1\">剧集" + std::to_string(i) +
                "</span>\r\n<span class=\"s2\">更新</span></li>\r\n";
    }
    return page + "</ul></body></html>\r\n";
}

// Start-up with two list pages of 10,000 titles each, fetched and converted as the window does: every
// title reaches its group, in page order.
TEST(HugeListPage, TenThousandTitlesReachTheMenuInOrder) {
    constexpr int kTitles = 10000;
    const std::string page = listPage(kTitles);
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = page});
    });
    SearchRun run;
    run.session().startRollerMenu(
        session::fetchListPages(server.baseUrl() + "/dianshi/list.php", server.baseUrl() + "/dongman/list"));
    ASSERT_TRUE(run.finished(60s));

    const auto items = run.sinks().items();
    ASSERT_EQ(items.size(), 2U * kTitles);
    for (int i = 0; i < 2 * kTitles; ++i) {
        const int group = i < kTitles ? scrape::kTvSeriesGroup : scrape::kAnimeGroup;
        ASSERT_EQ(items[i],
                  (testing::MenuItem{text::utf8ToGbk("剧集" + std::to_string(i % kTitles + 1)), group}));
    }
}

}  // namespace
}  // namespace velmora::hostile
