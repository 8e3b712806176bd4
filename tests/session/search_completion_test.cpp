// A completed search page on a fake loader view, the way the window reports it: the cut to the poster
// block, the two arrays, the poster and the worker chain that follow it.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "scrape/FakeLoaderView.h"
#include "scrape/FakeSite.h"
#include "session/Session.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"

namespace velmora::session {
namespace {

using namespace std::chrono_literals;
using scrape::testing::FakeElement;
using scrape::testing::FakeLoaderWindows;

FakeElement anchor(const Text& href) {
    return {"a", {{"href", href}, {"innerText", Text("link")}}};
}

FakeElement image(const Text& src) {
    return {"img", {{"src", src}, {"width", 160.0}}};
}

ByteBuffer bytesOf(const Text& text) {
    return {text.begin(), text.end()};
}

class SearchCompletionTest : public ::testing::Test {
protected:
    SearchCompletionTest() {
        SessionOptions options;
        options.windows = &windows_;
        options.network.fetchPage = [this](const Text& address, http::CancelToken&) {
            return site_.fetch(address);
        };
        // The poster is the bytes of its own address, so a test can tell which one was shown.
        options.network.downloadPoster = [this](const Text& address) {
            std::lock_guard lock(mutex_);
            downloads_.push_back(address);
            return bytesOf(address);
        };
        session_ = std::make_unique<Session>(std::move(options));
        session_->attach({.episodes = sinks_, .poster = sinks_});
    }
    ~SearchCompletionTest() override { EXPECT_TRUE(session_->shutDown(5s)); }

    // A search page with a poster block holding links and images, and a link, an image and a further
    // div outside it that the cut must drop.
    void loadSearchPage(const std::vector<Text>& links, const std::vector<Text>& images) {
        const Text block = "<div class=\"b-mainpic\">" + std::to_string(++pageNumber_) + "</div>";
        std::vector<FakeElement> inside = {{"div", {{"className", Text("b-mainpic")}, {"outerHTML", block}}}};
        for (const Text& link : links) {
            inside.push_back(anchor(link));
        }
        for (const Text& src : images) {
            inside.push_back(image(src));
        }
        std::vector<FakeElement> page = {{"div", {{"className", Text("nav")}}},
                                         anchor("http://portal.test/outside.html"),
                                         image("http://portal.test/logo.png")};
        page.insert(page.end(), inside.begin(), inside.end());
        document_->load(page);
        document_->onWrite(block, inside);
    }

    void loadPageWithoutBlock() {
        document_->load({{"div", {{"className", Text("b-empty")}}},
                         anchor("http://portal.test/outside.html"),
                         image("http://portal.test/logo.png")});
    }

    // One search whose page is whatever the document holds now, run to the end of its workers.
    void search() {
        session_->beginSearch("甲");
        ASSERT_TRUE(session_->completeSearch(FakeLoaderWindows::kView));
        ASSERT_TRUE(session_->waitIdle(10s));
    }

    std::vector<Text> downloads() {
        std::lock_guard lock(mutex_);
        return downloads_;
    }

    std::shared_ptr<scrape::testing::FakeDocument> document_ =
        std::make_shared<scrape::testing::FakeDocument>();
    FakeLoaderWindows windows_{document_};
    scrape::testing::FakeSite site_;
    std::mutex mutex_;
    std::vector<Text> downloads_;
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_ =
        std::make_shared<velmora::testing::RecordingSinks>();
    std::unique_ptr<Session> session_;
    int pageNumber_ = 0;
};

TEST_F(SearchCompletionTest, CutsThePageToItsPosterBlockShowsThePosterAndFetchesTheLink) {
    site_.put("http://portal.test/tv/a.html",
              velmora::testing::episodePage(velmora::testing::numberedEntries(2, "ep.test")));
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/poster/a.png"});
    search();

    EXPECT_EQ(document_->writes(), std::vector<Text>{"<div class=\"b-mainpic\">1</div>"});
    EXPECT_EQ(session_->state().g_pageLinks.copy(), TextArray{"http://portal.test/tv/a.html"});
    EXPECT_EQ(session_->state().g_pageImages.copy(), TextArray{"http://portal.test/poster/a.png"});
    EXPECT_EQ(downloads(), std::vector<Text>{"http://portal.test/poster/a.png"});
    EXPECT_EQ(sinks_->posters(), std::vector<ByteBuffer>{bytesOf("http://portal.test/poster/a.png")});
    EXPECT_EQ(site_.fetches(), std::vector<Text>{"http://portal.test/tv/a.html"});
    EXPECT_EQ(sinks_->rows().size(), 2U);
}

TEST_F(SearchCompletionTest, OnlyTheLastLinkAndImageOfTheBlockAreUsed) {
    loadSearchPage({"http://portal.test/tv/first.html", "http://portal.test/tv/last.html"},
                   {"http://portal.test/p/1.png", "http://portal.test/p/2.png"});
    search();
    EXPECT_EQ(downloads(), std::vector<Text>{"http://portal.test/p/2.png"});
    // The chain's three workers all fetch the last link (the fake serves no layout there).
    EXPECT_EQ(site_.fetches(), std::vector<Text>(3, "http://portal.test/tv/last.html"));
}

// The readers only ever take the last entry: that is all the arrays keep, however many searches ran
// and however many links and images their blocks held.
TEST_F(SearchCompletionTest, ArraysKeepOnlyTheNewestEntryAcrossSearches) {
    for (int page = 0; page < 10; ++page) {
        std::vector<Text> links;
        std::vector<Text> images;
        for (int i = 0; i < 1000; ++i) {
            const std::string name = std::to_string(page) + "-" + std::to_string(i);
            links.push_back("http://portal.test/tv/" + name + ".html");
            images.push_back("http://portal.test/p/" + name + ".png");
        }
        loadSearchPage(links, images);
        search();
    }
    EXPECT_EQ(session_->state().g_pageLinks.copy(), TextArray{"http://portal.test/tv/9-999.html"});
    EXPECT_EQ(session_->state().g_pageImages.copy(), TextArray{"http://portal.test/p/9-999.png"});
    EXPECT_EQ(site_.fetches().back(), "http://portal.test/tv/9-999.html");
    EXPECT_EQ(downloads().back(), "http://portal.test/p/9-999.png");
}

// Without a block the empty text is written and nothing is appended; the search found nothing, so the
// previous title's poster and page are not requested again and the poster box is cleared.
TEST_F(SearchCompletionTest, APageWithoutTheBlockEndsItsSearchEmptyAfterAGoodOne) {
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/p/a.png"});
    search();
    loadPageWithoutBlock();
    search();
    EXPECT_EQ(document_->writes().back(), "");
    EXPECT_EQ(session_->state().g_pageLinks.copy(), TextArray{"http://portal.test/tv/a.html"});
    EXPECT_EQ(downloads(), std::vector<Text>{"http://portal.test/p/a.png"});
    EXPECT_EQ(site_.fetches(), std::vector<Text>(3, "http://portal.test/tv/a.html"));
    EXPECT_EQ(sinks_->posters(),
              (std::vector<ByteBuffer>{bytesOf("http://portal.test/p/a.png"), ByteBuffer()}));
}

TEST_F(SearchCompletionTest, TheFirstSearchWithoutABlockRequestsNothing) {
    loadPageWithoutBlock();
    search();
    EXPECT_TRUE(downloads().empty());
    EXPECT_EQ(sinks_->posters(), std::vector<ByteBuffer>{ByteBuffer()});
    EXPECT_TRUE(site_.fetches().empty());
    EXPECT_TRUE(sinks_->rows().empty());
}

TEST_F(SearchCompletionTest, DoesNothingOnceShutDown) {
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/p/a.png"});
    ASSERT_TRUE(session_->shutDown(5s));
    search();
    EXPECT_TRUE(document_->writes().empty());
    EXPECT_TRUE(downloads().empty());
    EXPECT_TRUE(site_.fetches().empty());
}

// The loader view with a further child window in front of its document window, so that the bind's walk
// handles events once before it reaches the document; what those events do is up to the test.
class LoaderWithEventsDuringBind : public FakeLoaderWindows {
public:
    static constexpr page::WindowHandle kOverlay = 12;
    using FakeLoaderWindows::FakeLoaderWindows;

    std::function<void()> onEvents;

    bool isWindow(page::WindowHandle handle) override {
        return handle == kOverlay || FakeLoaderWindows::isWindow(handle);
    }
    bool className(page::WindowHandle handle, std::string& name) override {
        if (handle == kOverlay) {
            name = "Overlay";
            return true;
        }
        return FakeLoaderWindows::className(handle, name);
    }
    page::WindowHandle nextChild(page::WindowHandle parent, page::WindowHandle after) override {
        if (parent != kView) {
            return 0;
        }
        return after == 0 ? kOverlay : after == kOverlay ? kDocumentWindow : 0;
    }
    void pumpEvents() override {
        if (onEvents) {
            onEvents();
        }
    }
};

// A click handled while the bind pumps events starts another search: the view now loads that search's
// page, which the earlier completion must leave alone (no write, nothing appended, nothing requested).
TEST(SearchCompletionDuringBind, ASearchBegunWhileBindingLeavesTheNewPageUntouched) {
    auto document = std::make_shared<scrape::testing::FakeDocument>();
    const Text block = "<div class=\"b-mainpic\"></div>";
    const std::vector<FakeElement> inside = {
        {"div", {{"className", Text("b-mainpic")}, {"outerHTML", block}}},
        anchor("http://portal.test/tv/a.html"),
        image("http://portal.test/p/a.png")};
    document->load(inside);
    document->onWrite(block, inside);
    LoaderWithEventsDuringBind windows(document);
    scrape::testing::FakeSite site;
    Session session({.windows = &windows,
                     .network = {.fetchPage = [&site](const Text& address,
                                                      http::CancelToken&) { return site.fetch(address); },
                                 .downloadPoster =
                                     [&site](const Text& address) {
                                         site.fetch(address);
                                         return ByteBuffer();
                                     }}});
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    session.attach({.episodes = sinks, .poster = sinks});

    session.beginSearch("甲");
    windows.onEvents = [&session] { session.beginSearch("乙"); };
    EXPECT_TRUE(session.completeSearch(FakeLoaderWindows::kView));
    ASSERT_TRUE(session.waitIdle(10s));
    EXPECT_TRUE(document->writes().empty());
    EXPECT_TRUE(session.state().g_pageLinks.copy().empty());
    EXPECT_TRUE(site.fetches().empty());
    EXPECT_TRUE(sinks->posters().empty());
}

}  // namespace
}  // namespace velmora::session
