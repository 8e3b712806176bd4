// The loader-page completion on a fake loader view: the cut to the poster block, the two arrays, the
// poster, and the worker chain it starts.

#include <chrono>

#include <gtest/gtest.h>

#include "scrape/FakeLoaderView.h"
#include "scrape/FakeSite.h"
#include "scrape/LoaderCompletion.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;
using testing::FakeElement;
using testing::FakeLoaderWindows;

FakeElement anchor(const Text& href) {
    return {"a", {{"href", href}, {"innerText", Text("link")}}};
}

FakeElement image(const Text& src) {
    return {"img", {{"src", src}, {"width", 160.0}}};
}

class LoaderCompletionTest : public ::testing::Test {
protected:
    LoaderCompletionTest() {
        // The state is set up before the context shares it. The destructor goes the other way:
        // first the workers stop, then the state is released.
        initAppState(*state_, windows_);
        context_ = WorkerContext::create(
            state_, {.fetchPage = [this](const Text& address) { return site_.fetch(address); },
                     .downloadPoster =
                         [this](const Text& address) {
                             downloads_.push_back(address);
                             // The image bytes are the characters of the address, so a recorded
                             // poster shows which address it was downloaded from.
                             return ByteBuffer(address.begin(), address.end());
                         },
                     .episodes = sinks_,
                     .poster = sinks_});
    }
    ~LoaderCompletionTest() override {
        // Has to come first in the teardown, because the fetch and download callbacks capture this
        // and use its members. It must also succeed when a test has already shut the context down.
        EXPECT_TRUE(context_->shutDown(5s));
        releaseAppState(*state_);
    }

    // A search page with a poster block holding links and images, and a link, an image and a further
    // div outside it that the cut must drop.
    void loadSearchPage(const std::vector<Text>& links, const std::vector<Text>& images) {
        // The running number makes the markup of each block different: the first page holds 1, the
        // second 2. The fake document looks up prepared elements by the written markup, so every
        // search gets its own answer.
        const Text block = "<div class=\"b-mainpic\">" + std::to_string(++pageNumber_) + "</div>";
        // The div is found by its className, and its outerHTML is the text that the completion
        // should write back.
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
        // Writing exactly this block leaves only the inside elements on the page; any other text
        // would leave it empty.
        document_->onWrite(block, inside);
    }

    void loadPageWithoutBlock() {
        // There is a div, but its class is not the one looked for, so only a comparison of the key
        // can tell that the block is absent.
        document_->load({{"div", {{"className", Text("b-empty")}}},
                         anchor("http://portal.test/outside.html"),
                         image("http://portal.test/logo.png")});
    }

    void complete() {
        onLoaderDocumentComplete(context_, FakeLoaderWindows::kView);
        // The completion starts workers that go on after it returns, so the results may be
        // compared only once they are idle.
        ASSERT_TRUE(context_->waitIdle(10s));
    }

    std::shared_ptr<testing::FakeDocument> document_ = std::make_shared<testing::FakeDocument>();
    // Takes document_ in its initialiser, which therefore has to be declared before it.
    FakeLoaderWindows windows_{document_};
    std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
    testing::FakeSite site_;
    std::vector<Text> downloads_;
    // One recorder serves as both episode sink and poster sink, so a test finds the rows and the
    // posters in one place.
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_ =
        std::make_shared<velmora::testing::RecordingSinks>();
    std::shared_ptr<WorkerContext> context_;
    int pageNumber_ = 0;
};

TEST_F(LoaderCompletionTest, CutsThePageToItsPosterBlockShowsThePosterAndFetchesTheLink) {
    // The served page lists two episodes, which become the two rows expected at the end.
    site_.put("http://portal.test/tv/a.html",
              velmora::testing::episodePage(velmora::testing::numberedEntries(2, "ep.test")));
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/poster/a.png"});
    complete();

    EXPECT_EQ(document_->writes(), std::vector<Text>{"<div class=\"b-mainpic\">1</div>"});
    EXPECT_EQ(state_->g_pageLinks.copy(), TextArray{"http://portal.test/tv/a.html"});
    EXPECT_EQ(state_->g_pageImages.copy(), TextArray{"http://portal.test/poster/a.png"});
    EXPECT_EQ(downloads_, std::vector<Text>{"http://portal.test/poster/a.png"});
    const Text poster = "http://portal.test/poster/a.png";
    EXPECT_EQ(sinks_->posters(), std::vector<ByteBuffer>{ByteBuffer(poster.begin(), poster.end())});
    // One fetch is enough because this page yields episodes. In the next test nothing is served at
    // the link, and all three workers fetch it.
    EXPECT_EQ(site_.fetches(), std::vector<Text>{"http://portal.test/tv/a.html"});
    EXPECT_EQ(sinks_->rows().size(), 2U);
}

TEST_F(LoaderCompletionTest, OnlyTheLastLinkAndImageOfTheBlockAreUsed) {
    loadSearchPage({"http://portal.test/tv/first.html", "http://portal.test/tv/last.html"},
                   {"http://portal.test/p/1.png", "http://portal.test/p/2.png"});
    complete();
    EXPECT_EQ(downloads_, std::vector<Text>{"http://portal.test/p/2.png"});
    // The chain's three workers all fetch the last link (the fake serves no layout there).
    EXPECT_EQ(site_.fetches(), std::vector<Text>(3, "http://portal.test/tv/last.html"));
}

// The readers only ever take the last entry: that is all the arrays keep, however many searches ran
// and however many links and images their blocks held.
TEST_F(LoaderCompletionTest, ArraysKeepOnlyTheNewestEntryAcrossSearches) {
    // Ten searches with 1000 links and 1000 images each would leave 10000 entries per array if
    // nothing were dropped. What must remain is the entry from search 9 with index 999.
    for (int search = 0; search < 10; ++search) {
        std::vector<Text> links;
        std::vector<Text> images;
        for (int i = 0; i < 1000; ++i) {
            const std::string name = std::to_string(search) + "-" + std::to_string(i);
            links.push_back("http://portal.test/tv/" + name + ".html");
            images.push_back("http://portal.test/p/" + name + ".png");
        }
        loadSearchPage(links, images);
        complete();
    }
    EXPECT_EQ(state_->g_pageLinks.copy(), TextArray{"http://portal.test/tv/9-999.html"});
    EXPECT_EQ(state_->g_pageImages.copy(), TextArray{"http://portal.test/p/9-999.png"});
    EXPECT_EQ(site_.fetches().back(), "http://portal.test/tv/9-999.html");
    EXPECT_EQ(downloads_.back(), "http://portal.test/p/9-999.png");
}

// Without a block the empty text is written, nothing is appended, and the previous title's poster and
// page are used again.
TEST_F(LoaderCompletionTest, APageWithoutTheBlockFallsBackOnThePreviousSearch) {
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/p/a.png"});
    complete();
    loadPageWithoutBlock();
    complete();
    EXPECT_EQ(document_->writes().back(), "");
    EXPECT_EQ(state_->g_pageLinks.copy(), TextArray{"http://portal.test/tv/a.html"});
    EXPECT_EQ(downloads_, std::vector<Text>(2, "http://portal.test/p/a.png"));
    // Nothing is served at this address, so the three workers of a chain each fetch it, and two
    // completions make 2 x 3 = 6 fetches. The poster is downloaded once per completion, hence
    // twice.
    EXPECT_EQ(site_.fetches(), std::vector<Text>(6, "http://portal.test/tv/a.html"));
}

TEST_F(LoaderCompletionTest, TheFirstSearchWithoutABlockRequestsNothing) {
    loadPageWithoutBlock();
    complete();
    // Both arrays are still empty, so there is no earlier entry to fall back on, and the link and
    // image outside the block must not be used in its place.
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(sinks_->posters().empty());
    EXPECT_TRUE(site_.fetches().empty());
}

TEST_F(LoaderCompletionTest, DoesNothingOnceShutDown) {
    loadSearchPage({"http://portal.test/tv/a.html"}, {"http://portal.test/p/a.png"});
    ASSERT_TRUE(context_->shutDown(5s));
    // The wait inside complete() must still succeed after the shutdown, since no worker is left
    // running.
    complete();
    // Not even the cut is written, so the shutdown has to be noticed before the page is changed.
    EXPECT_TRUE(document_->writes().empty());
    EXPECT_TRUE(downloads_.empty());
    EXPECT_TRUE(site_.fetches().empty());
}

}  // namespace
}  // namespace velmora::scrape
