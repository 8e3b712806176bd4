// The session puts the program together: searches numbered and completed once, start-up handing the
// list pages on, the workers' fetches going through its network hook under its shut-down token.

#include "session/Session.h"

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "scrape/FakeLoaderView.h"
#include "scrape/FakeSite.h"
#include "scrape/RollerMenuLoader.h"
#include "support/RecordingSinks.h"
#include "support/StaticPages.h"
#include "support/TitlePages.h"
#include "text/CodePage.h"

namespace velmora::session {
namespace {

using namespace std::chrono_literals;
using scrape::testing::FakeElement;
using scrape::testing::FakeLoaderWindows;

constexpr const char* kTitleAddress = "http://portal.test/tv/a.html";
constexpr const char* kPosterAddress = "http://portal.test/poster/a.png";

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        SessionOptions options;
        options.windows = &windows_;
        options.network.fetchPage = [this](const Text& address, http::CancelToken& cancel) {
            sawCancelled_ = sawCancelled_ || cancel.cancelled();
            token_ = &cancel;
            return site_.fetch(address);
        };
        options.network.downloadPoster = [this](const Text& address) {
            site_.fetch(address);
            return ByteBuffer{'p', 'n', 'g'};
        };
        session_ = std::make_unique<Session>(std::move(options));
        session_->attach({.episodes = sinks_, .menu = sinks_, .poster = sinks_});
    }

    // The search page as the loader view holds it: a poster block with one link and one image.
    void loadSearchPage() {
        const Text block = "<div class=\"b-mainpic\"></div>";
        const std::vector<FakeElement> inside = {
            {"div", {{"className", Text("b-mainpic")}, {"outerHTML", block}}},
            {"a", {{"href", Text(kTitleAddress)}, {"innerText", Text("link")}}},
            {"img", {{"src", Text(kPosterAddress)}}}};
        document_->load(inside);
        document_->onWrite(block, inside);
    }

    std::shared_ptr<scrape::testing::FakeDocument> document_ =
        std::make_shared<scrape::testing::FakeDocument>();
    FakeLoaderWindows windows_{document_};
    scrape::testing::FakeSite site_;
    std::atomic<bool> sawCancelled_{false};
    std::atomic<http::CancelToken*> token_{nullptr};
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_ =
        std::make_shared<velmora::testing::RecordingSinks>();
    std::unique_ptr<Session> session_;
};

TEST_F(SessionTest, SearchesAreNumberedAndGiveTheSearchAddress) {
    EXPECT_EQ(session_->currentSearch(), 0U);
    const Search first = session_->beginSearch("甲");
    const Search second = session_->beginSearch("乙");
    EXPECT_EQ(first.id, 1U);
    EXPECT_EQ(second.id, 2U);
    EXPECT_EQ(session_->currentSearch(), 2U);
    EXPECT_EQ(second.address, hosts::searchAddress(session_->hosts(), "乙"));
}

// A search's completion runs the whole step once: the poster, then the chain on the block's link. A
// second report for the same search (the rewrite, or the page navigating itself) runs nothing.
TEST_F(SessionTest, CompletesEachSearchOnce) {
    site_.put(kTitleAddress, velmora::testing::episodePage(velmora::testing::numberedEntries(2, "ep.test")));
    EXPECT_FALSE(session_->completeSearch(FakeLoaderWindows::kView));

    session_->beginSearch("甲");
    loadSearchPage();
    EXPECT_TRUE(session_->completeSearch(FakeLoaderWindows::kView));
    EXPECT_FALSE(session_->completeSearch(FakeLoaderWindows::kView));
    ASSERT_TRUE(session_->waitIdle(10s));

    EXPECT_EQ(site_.fetches(), (std::vector<Text>{kPosterAddress, kTitleAddress}));
    EXPECT_EQ(sinks_->posters(), std::vector<ByteBuffer>{ByteBuffer({'p', 'n', 'g'})});
    EXPECT_EQ(sinks_->rows().size(), 2U);
    EXPECT_EQ(session_->state().g_pageLinks.copy(), TextArray{kTitleAddress});
    EXPECT_EQ(session_->state().g_pageImages.copy(), TextArray{kPosterAddress});
}

// Start-up: the loader works on the pages it was handed, which AppState also keeps.
TEST_F(SessionTest, StartUpHandsTheListPagesToTheMenuAndKeepsThem) {
    const ListPages pages = {velmora::testing::listPage({"甲", "乙"}), velmora::testing::listPage({"丙"})};
    session_->startRollerMenu(pages);
    ASSERT_TRUE(session_->waitIdle(10s));
    EXPECT_EQ(sinks_->group(scrape::kTvSeriesGroup),
              (std::vector<Text>{text::utf8ToGbk("甲"), text::utf8ToGbk("乙")}));
    EXPECT_EQ(sinks_->group(scrape::kAnimeGroup), std::vector<Text>{text::utf8ToGbk("丙")});
    EXPECT_EQ(session_->state().g_pageHtml.copy(), pages.tvSeries);
    EXPECT_EQ(session_->state().g_animeListHtml.copy(), pages.anime);
    EXPECT_NE(session_->state().g_menuThread.load(), 0);
}

// The workers fetch through the hook with the session's token; the shut-down cancels that token and
// starts nothing more.
TEST_F(SessionTest, ShutDownCancelsTheTokenTheFetchesUse) {
    session_->startPageWorkers(kTitleAddress);
    ASSERT_TRUE(session_->waitIdle(10s));
    ASSERT_NE(token_.load(), nullptr);
    EXPECT_FALSE(sawCancelled_.load());
    EXPECT_TRUE(session_->shutDown(1s));
    EXPECT_TRUE(token_.load()->cancelled());

    const std::size_t fetches = site_.fetches().size();
    session_->startPageWorkers(kTitleAddress);
    EXPECT_TRUE(session_->waitIdle(1s));
    EXPECT_EQ(site_.fetches().size(), fetches);
}

// No portal at all: both list pages come back empty, and the menu loader still runs.
TEST(SessionStartUp, UnreachablePortalGivesEmptyPagesAndAnEmptyMenu) {
    hosts::HostConfig hosts;
    hosts.mainHost = "127.0.0.1:1";  // refused at once
    Session session({.hosts = hosts});
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    session.attach({.menu = sinks});
    const ListPages pages = session.fetchListPages();
    EXPECT_TRUE(pages.tvSeries.empty());
    EXPECT_TRUE(pages.anime.empty());
    session.startRollerMenu(pages);
    ASSERT_TRUE(session.waitIdle(10s));
    EXPECT_TRUE(sinks->items().empty());
    EXPECT_NE(session.state().g_menuThread.load(), 0);
}

// Settings saved while the start-up load still waits on the old main site: the session's hosts are
// replaced for the next search and list-page load, the load from the new site fills the menu, and the
// old load, once its page arrives, adds nothing.
TEST(SessionStartUp, NewHostsApplyToTheNextLoadAndTheEarlierMenuLoadAddsNothing) {
    const auto serveMenu = [](velmora::testing::StaticPages& site, const char* tv, const char* anime) {
        site.set("/dianshi/list.php", text::gbkToUtf8(velmora::testing::listPage({tv})));
        site.set("/dongman/list", text::gbkToUtf8(velmora::testing::listPage({anime})));
    };
    velmora::testing::StaticPages oldSite;
    velmora::testing::StaticPages newSite;
    serveMenu(oldSite, "旧剧", "旧番");
    serveMenu(newSite, "新剧", "新番");
    oldSite.hold("/dianshi/list.php");

    hosts::HostConfig hosts;
    hosts.mainHost = oldSite.host();
    Session session({.hosts = hosts});
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    session.attach({.menu = sinks});
    session.startUpInBackground();

    hosts.mainHost = newSite.host();
    hosts.searchHost = "search.test:8080";
    session.setHosts(hosts);
    session.startUpInBackground();
    oldSite.releaseAll();
    ASSERT_TRUE(session.waitIdle(10s));

    EXPECT_EQ(sinks->group(scrape::kTvSeriesGroup), std::vector<Text>{text::utf8ToGbk("新剧")});
    EXPECT_EQ(sinks->group(scrape::kAnimeGroup), std::vector<Text>{text::utf8ToGbk("新番")});
    EXPECT_EQ(session.hosts().mainHost, newSite.host());
    EXPECT_EQ(session.beginSearch("abc").address, "http://search.test:8080/index.php?kw=%61%62%63");
}

}  // namespace
}  // namespace velmora::session
