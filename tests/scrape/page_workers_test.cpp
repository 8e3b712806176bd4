// The page-worker chain on fixture pages served by a fake fetch: what each layout yields, which pages
// the chain fetches, and where it stops.

#include <cctype>
#include <chrono>

#include <gtest/gtest.h>

#include "scrape/FakeSite.h"
#include "scrape/PageWorkers.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"
#include "text/CodePage.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;
using velmora::testing::Entries;
using velmora::testing::Row;
using velmora::testing::rowsFor;

constexpr const char* kTitleAddress = "http://portal.test/tv/title.html";

class PageWorkersTest : public ::testing::Test {
protected:
    PageWorkersTest() {
        state_ = std::make_shared<AppState>();
        sinks_ = std::make_shared<velmora::testing::RecordingSinks>();
        WorkerServices services;
        services.fetchPage = [this](const Text& address) { return site_.fetch(address); };
        services.episodes = sinks_;
        context_ = WorkerContext::create(state_, services);
    }

    ~PageWorkersTest() override { EXPECT_TRUE(context_->shutDown(5s)); }

    // Runs a whole chain from its first worker, the way a completed search page starts it.
    void runChain(const Text& address = kTitleAddress) {
        startPageWorkers(context_, address);
        ASSERT_TRUE(context_->waitIdle(10s));
    }

    void serve(const Text& page) { site_.put(kTitleAddress, page); }

    testing::FakeSite site_;
    std::shared_ptr<AppState> state_;
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_;
    std::shared_ptr<WorkerContext> context_;
};

Entries tiles(int count) {
    Entries entries;
    for (int i = 1; i <= count; ++i) {
        entries.emplace_back("白鹭 第" + std::to_string(i) + "集", "tiles.test/part/" + std::to_string(i));
    }
    return entries;
}

struct ChainCase {
    const char* name;  // names the behaviour; a test name after spaces become '_'

    Text page;
    std::vector<Row> rows;
    std::size_t fetches;  // one per worker the chain ran
};

std::vector<ChainCase> chainCases() {
    const Entries three = velmora::testing::numberedEntries(3, "ep.test");
    std::vector<ChainCase> cases;
    cases.push_back({"forty numbered episodes",
                     velmora::testing::episodePage(velmora::testing::numberedEntries(40, "ep.test")),
                     rowsFor(velmora::testing::numberedEntries(40, "ep.test")), 1});
    cases.push_back({"anchors indented by 69 spaces still end in 68",
                     velmora::testing::episodePage(three, {.anchorIndent = 69}), rowsFor(three), 1});
    cases.push_back({"anchors indented by 67 spaces are not episodes",
                     velmora::testing::episodePage(three, {.anchorIndent = 67}),
                     {},
                     3});
    cases.push_back({"without the related-videos block there is no section",
                     velmora::testing::episodePage(three, {.relatedVideos = false}),
                     {},
                     3});
    // Numbers without addresses: the page is of this layout, so the chain ends, but no row may play a
    // bare "http://".
    cases.push_back({"LF after every address: numbers without addresses give no row",
                     velmora::testing::episodePage(three, {.addressLineEnd = "\n"}),
                     {},
                     1});
    cases.push_back({"address lines indented by 9 spaces give no address",
                     velmora::testing::episodePage(three, {.labelIndent = 9}),
                     {},
                     1});
    {
        // The third address line ends in LF alone: two addresses for three numbers.
        Text page = velmora::testing::episodePage(three);
        const Text third = "ep.test/play/3.html\">\r\n";
        page.replace(page.find(third), third.size(), "ep.test/play/3.html\">\n");
        cases.push_back({"fewer addresses than numbers: rows stop at the last address",
                         page,
                         {rowsFor(three)[0], rowsFor(three)[1]},
                         1});
    }
    cases.push_back({"twelve tiles", velmora::testing::tilePage(tiles(12)), rowsFor(tiles(12)), 2});
    cases.push_back(
        {"tile titles in double quotes are not found",
         velmora::testing::tilePage(tiles(2), {.titleOpen = "<li  title=\"",
                                               .titleClose = "\" class='w-newfigure w-newfigure-180x153'>"}),
         {},
         3});
    cases.push_back({"one space between li and title is not found",
                     velmora::testing::tilePage(tiles(2), {.titleOpen = "<li title='"}),
                     {},
                     3});
    cases.push_back({"tiles without the pagination block give no section",
                     velmora::testing::tilePage(tiles(2), {.pagination = false}),
                     {},
                     3});
    {
        // The third tile's link is double-quoted: two addresses for three titles.
        Text page = velmora::testing::tilePage(tiles(3));
        const Text third = "<a href='http://tiles.test/part/3'";
        page.replace(page.find(third), third.size(), "<a href=\"http://tiles.test/part/3\"");
        cases.push_back({"fewer tile addresses than titles: rows stop at the last address",
                         page,
                         {rowsFor(tiles(3))[0], rowsFor(tiles(3))[1]},
                         2});
    }
    cases.push_back(
        {"three viewing sources, the further sites unread",
         velmora::testing::sourcePage({"a.test/1", "b.test/2", "c.test/3"}, {"d.test/4", "e.test/5"}),
         {{text::utf8ToGbk("观看来源1"), "http://a.test/1"},
          {text::utf8ToGbk("观看来源2"), "http://b.test/2"},
          {text::utf8ToGbk("观看来源3"), "http://c.test/3"}},
         3});
    cases.push_back({"a page of no layout", text::utf8ToGbk("<html><body>即将上线</body></html>"), {}, 3});
    cases.push_back({"a failed request", Text(), {}, 3});
    return cases;
}

class ChainLayoutTest : public PageWorkersTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainLayoutTest, FillsRowsAndStopsAtTheFirstWorkerThatFoundEntries) {
    const ChainCase& c = GetParam();
    if (c.page.empty()) {
        runChain("http://portal.test/missing.html");
    } else {
        serve(c.page);
        runChain();
    }
    EXPECT_EQ(sinks_->rows(), c.rows);
    EXPECT_EQ(site_.fetches().size(), c.fetches);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChainLayoutTest, ::testing::ValuesIn(chainCases()),
                         [](const ::testing::TestParamInfo<ChainCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// Each link of the chain is a thread of its own, started by the previous one, and fetches the address
// again.
TEST_F(PageWorkersTest, FallbackLinksRunOnNewThreadsAndRefetchTheSameAddress) {
    serve(text::utf8ToGbk("<html><body>no layout</body></html>"));
    runChain();
    EXPECT_EQ(site_.fetches(), (std::vector<Text>{kTitleAddress, kTitleAddress, kTitleAddress}));
    EXPECT_EQ(site_.fetchesPerThread(), (std::vector<int>{1, 1, 1}));
    for (const std::thread::id thread : site_.threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

// Which link a search leads to is the completion's choice (its tests); the chain fetches the address
// it was handed and nothing else.
TEST_F(PageWorkersTest, FetchesItsAddressOnlyAndLeavesItsSectionInPageHtml) {
    site_.put("http://portal.test/older.html", velmora::testing::tilePage(tiles(2)));
    site_.put(kTitleAddress, velmora::testing::episodePage(velmora::testing::numberedEntries(2, "ep.test")));
    runChain();
    EXPECT_EQ(site_.fetches(), std::vector<Text>{kTitleAddress});
    const Text html = state_->g_pageHtml.copy();
    EXPECT_TRUE(html.starts_with(" g-clear js-tab\"")) << html.substr(0, 40);
    EXPECT_TRUE(html.ends_with(Text(20, ' ') + "</div>\r\n"));
}

TEST_F(PageWorkersTest, AnEmptyAddressMakesNoRequestAndNoRow) {
    runChain(Text());
    EXPECT_TRUE(site_.fetches().empty());
    EXPECT_TRUE(sinks_->rows().empty());
    EXPECT_TRUE(state_->g_pageHtml.copy().empty());
}

// Labels and addresses go out as the page has them: no trimming, no entity decoding, no de-duplication.
TEST_F(PageWorkersTest, RowsKeepPageTextAsItIs) {
    serve(velmora::testing::episodePage(
        {{"1&amp;2", "x.test/a?b=1&amp;c=2"}, {" 3 ", "x.test/b"}, {" 3 ", "x.test/b"}}));
    runChain();
    EXPECT_EQ(sinks_->rows(), (std::vector<Row>{{"1&amp;2", "http://x.test/a?b=1&amp;c=2"},
                                                {" 3 ", "http://x.test/b"},
                                                {" 3 ", "http://x.test/b"}}));
}

}  // namespace
}  // namespace velmora::scrape
