// The page-worker chain of a numbered search: its rows carry the search's number, its end is reported
// with the rows found or the failure text of its request, and once another search is current it
// fetches, delivers and starts nothing more.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scrape/PageWorkers.h"
#include "support/TitlePages.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitleAddress = "http://portal.test/tv/title.html";
constexpr const char* kFailure = "712 \xb7\xfe\xce\xf1\xc6\xf7\xce\xb4\xcf\xec\xd3\xa6!";  // GBK

class SearchRecorder : public EpisodeSink {
public:
    void appendRow(const Text& /*label*/, const Text& /*address*/) override {
        const std::lock_guard lock(mutex_);
        rowSearches_.push_back(0);
    }
    void appendSearchRow(SearchId search, const Text& /*label*/, const Text& /*address*/) override {
        const std::lock_guard lock(mutex_);
        rowSearches_.push_back(search);
    }
    void searchEnded(const SearchEnd& end) override {
        const std::lock_guard lock(mutex_);
        ends_.push_back(end);
    }
    std::vector<SearchId> rowSearches() const {
        const std::lock_guard lock(mutex_);
        return rowSearches_;
    }
    std::vector<SearchEnd> ends() const {
        const std::lock_guard lock(mutex_);
        return ends_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SearchId> rowSearches_;
    std::vector<SearchEnd> ends_;
};

struct ChainCase {
    const char* name;
    Text page;            // what the title address serves
    bool fails;           // the request fails instead, with kFailure
    std::size_t rows;     // rows the chain reports
    std::size_t fetches;  // requests the chain makes: one per layout tried
    const char* failure;  // failure text of the end report
};

class SearchChainTest : public ::testing::TestWithParam<ChainCase> {
protected:
    SearchChainTest() {
        WorkerServices services;
        services.fetchPage = [this](const Text& address) -> FetchedPage {
            const std::lock_guard lock(mutex_);
            ++fetches_;
            if (onFetch_) {
                onFetch_();
            }
            if (fails_) {
                return {Text(), kFailure};
            }
            return address == kTitleAddress ? page_ : Text();
        };
        services.episodes = sinks_;
        context_ = WorkerContext::create(std::make_shared<AppState>(), services);
    }
    ~SearchChainTest() override { EXPECT_TRUE(context_->shutDown(5s)); }

    int fetches() const {
        const std::lock_guard lock(mutex_);
        return fetches_;
    }

    mutable std::mutex mutex_;
    Text page_;
    bool fails_ = false;
    int fetches_ = 0;
    std::function<void()> onFetch_;
    std::shared_ptr<SearchRecorder> sinks_ = std::make_shared<SearchRecorder>();
    std::shared_ptr<WorkerContext> context_;
};

TEST_P(SearchChainTest, RowsCarryTheSearchAndTheEndIsReported) {
    const ChainCase& c = GetParam();
    page_ = c.page;
    fails_ = c.fails;
    context_->setCurrentSearch(7);
    startPageWorkers(context_, kTitleAddress, 7);
    ASSERT_TRUE(context_->waitIdle(10s));

    EXPECT_EQ(sinks_->rowSearches(), std::vector<SearchId>(c.rows, 7));
    ASSERT_EQ(sinks_->ends().size(), 1U);
    const SearchEnd end = sinks_->ends().front();
    EXPECT_EQ(end.search, 7U);
    EXPECT_EQ(end.rows, c.rows);
    EXPECT_EQ(end.failure, Text(c.failure));
    EXPECT_EQ(static_cast<std::size_t>(fetches()), c.fetches);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SearchChainTest,
    ::testing::Values(
        ChainCase{"episodes", velmora::testing::episodePage(velmora::testing::numberedEntries(3, "ep.test")),
                  false, 3, 1, ""},
        ChainCase{"no layout matches", "<html><body>nothing here</body></html>", false, 0, 3, ""},
        ChainCase{"every request fails", Text(), true, 0, 3, kFailure}),
    [](const ::testing::TestParamInfo<ChainCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = ch == ' ' ? '_' : ch;
        }
        return name;
    });

// A chain whose search is no longer current when it starts makes no request and delivers nothing.
TEST_F(SearchChainTest, SupersededBeforeItStartsFetchesNothing) {
    page_ = velmora::testing::episodePage(velmora::testing::numberedEntries(3, "ep.test"));
    context_->setCurrentSearch(2);
    parseEpisodePage(context_, PageChain(kTitleAddress, 1));
    EXPECT_EQ(fetches(), 0);
    EXPECT_TRUE(sinks_->rowSearches().empty());
    EXPECT_TRUE(sinks_->ends().empty());
}

// A new search begins while the chain's request is on its way: the page's rows are dropped and the
// chain neither goes on to the next layout nor reports an end.
TEST_F(SearchChainTest, SupersededDuringItsRequestDeliversNothing) {
    page_ = "<html><body>no layout</body></html>";
    onFetch_ = [this] { context_->setCurrentSearch(2); };
    context_->setCurrentSearch(1);
    startPageWorkers(context_, kTitleAddress, 1);
    ASSERT_TRUE(context_->waitIdle(10s));
    EXPECT_EQ(fetches(), 1);
    EXPECT_TRUE(sinks_->rowSearches().empty());
    EXPECT_TRUE(sinks_->ends().empty());

    onFetch_ = [this] { context_->setCurrentSearch(3); };
    page_ = velmora::testing::episodePage(velmora::testing::numberedEntries(2, "ep.test"));
    context_->setCurrentSearch(2);
    startPageWorkers(context_, kTitleAddress, 2);
    ASSERT_TRUE(context_->waitIdle(10s));
    EXPECT_TRUE(sinks_->rowSearches().empty());
    EXPECT_TRUE(sinks_->ends().empty());
}

}  // namespace
}  // namespace velmora::scrape
