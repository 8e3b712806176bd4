// The roller-menu loader on fixture list pages.

#include <chrono>

#include <gtest/gtest.h>

#include "scrape/RollerMenuLoader.h"
#include "support/RecordingSinks.h"
#include "support/TitlePages.h"
#include "text/CodePage.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;

// Numbering starts at 1 and follows list order, so titles("动漫", 20) runs from 动漫1 to 动漫20.
std::vector<std::string> titles(const std::string& stem, int count) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back(stem + std::to_string(i));
    }
    return list;
}

// The sinks record GBK text while the literals here are UTF-8, so expected lists pass through this
// first. Order and duplicates are kept, which lets a plain vector comparison check both.
std::vector<Text> inGbk(const std::vector<std::string>& list) {
    std::vector<Text> out;
    for (const std::string& s : list) {
        out.push_back(text::utf8ToGbk(s));
    }
    return out;
}

class RollerMenuTest : public ::testing::Test {
protected:
    RollerMenuTest() {
        WorkerServices services;
        services.menu = sinks_;
        context_ = WorkerContext::create(state_, services);
    }
    ~RollerMenuTest() override { EXPECT_TRUE(context_->shutDown(5s)); }

    // Both pages must be in the state before the loader starts, because it works from what they
    // hold at that moment. A failed wait returns from this helper only, so the calling test still
    // runs its own checks.
    void load(const Text& tvSeriesPage, const Text& animePage) {
        state_->g_pageHtml.replace(tvSeriesPage);
        state_->g_animeListHtml.replace(animePage);
        startRollerMenuLoader(context_);
        ASSERT_TRUE(context_->waitIdle(10s));
    }

    std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_ =
        std::make_shared<velmora::testing::RecordingSinks>();
    std::shared_ptr<WorkerContext> context_;
};

TEST_F(RollerMenuTest, FillsEachGroupFromItsPageInPageOrder) {
    load(velmora::testing::listPage(titles("电视剧", 30)), velmora::testing::listPage(titles("动漫", 20)));
    EXPECT_EQ(sinks_->group(kTvSeriesGroup), inGbk(titles("电视剧", 30)));
    EXPECT_EQ(sinks_->group(kAnimeGroup), inGbk(titles("动漫", 20)));
    // The TV-series group is complete before the first anime item.
    EXPECT_EQ(sinks_->items().at(30).group, kAnimeGroup);
    // The array ends up with the second group alone: 20 titles, not 50.
    EXPECT_EQ(state_->g_menuTitles.copy(), inGbk(titles("动漫", 20)));
    // The worker has already finished here, so the thread value must outlast it.
    EXPECT_NE(state_->g_menuThread.load(), 0);
}

// The expected lists are held in GBK, ready to compare with the sink. An empty page text stands
// for a fetch that failed.
struct GroupCase {
    const char* name;
    Text tvSeriesPage;
    Text animePage;
    std::vector<Text> tvSeries;
    std::vector<Text> anime;
};

TEST_F(RollerMenuTest, EachGroupDependsOnlyOnItsOwnPage) {
    const GroupCase cases[] = {
        {"anime page without titles",
         velmora::testing::listPage({"甲", "乙"}),
         velmora::testing::listPage({}),
         inGbk({"甲", "乙"}),
         {}},
        {"failed TV-series fetch", Text(), velmora::testing::listPage({"丙"}), {}, inGbk({"丙"})},
        {"LF without CR after </span>",
         velmora::testing::listPage({"甲"}, "\n"),
         velmora::testing::listPage({"丙"}),
         {},
         inGbk({"丙"})},
        {"duplicates and spaces stay",
         velmora::testing::listPage({" 甲 ", "甲", "甲"}),
         Text(),
         inGbk({" 甲 ", "甲", "甲"}),
         {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh sinks, state and context for each case keep one case's items out of the next one's
        // groups; the fixture's own context stays idle.
        auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
        auto state = std::make_shared<AppState>();
        state->g_pageHtml.replace(c.tvSeriesPage);
        state->g_animeListHtml.replace(c.animePage);
        auto context = WorkerContext::create(state, {.menu = sinks});
        startRollerMenuLoader(context);
        ASSERT_TRUE(context->waitIdle(10s));
        EXPECT_EQ(sinks->group(kTvSeriesGroup), c.tvSeries);
        EXPECT_EQ(sinks->group(kAnimeGroup), c.anime);
    }
}

// A search worker may replace g_pageHtml right after start-up, before the loader's thread even runs.
TEST_F(RollerMenuTest, ReadsTheListPagesAsTheyWereWhenStarted) {
    // load() does not fit here, since it waits for the worker and leaves no moment to swap the
    // pages.
    state_->g_pageHtml.replace(velmora::testing::listPage({"甲", "乙"}));
    state_->g_animeListHtml.replace(velmora::testing::listPage({"丙"}));
    startRollerMenuLoader(context_);
    // Reading the state from the worker's thread could pick up 搜索页 and an empty anime page instead
    // of the titles expected below.
    state_->g_pageHtml.replace(velmora::testing::listPage({"搜索页"}));
    state_->g_animeListHtml.replace({});
    ASSERT_TRUE(context_->waitIdle(10s));
    EXPECT_EQ(sinks_->group(kTvSeriesGroup), inGbk({"甲", "乙"}));
    EXPECT_EQ(sinks_->group(kAnimeGroup), inGbk({"丙"}));
}

}  // namespace
}  // namespace velmora::scrape
