// Rule 0 interpreted against the built-in portal's compiled scrapers on the title-page and list-page
// fixtures: the same rows, in the same order, byte for byte, and the same layout ending the chain.

#include <gtest/gtest.h>

#include "rules/BuiltinRule.h"
#include "rules/Extraction.h"
#include "support/CompiledPortal.h"
#include "support/TitlePages.h"
#include "text/CodePage.h"

namespace velmora::rules {
namespace {

using velmora::testing::Entries;
using velmora::testing::Row;

struct DifferentialCase {
    const char* name;
    Text page;
    std::size_t rows;  // written out, so that two empty results cannot pass for agreement
    int layout;        // the layout that matched (0 numbered, 1 tiles, 2 sources), -1 none
};

void PrintTo(const DifferentialCase& c, std::ostream* out) {
    *out << c.name;
}

Entries chinese(int count) {
    Entries entries;
    for (int i = 1; i <= count; ++i) {
        entries.emplace_back("白鹭 第" + std::to_string(i) + "集", "tiles.test/part/" + std::to_string(i));
    }
    return entries;
}

std::vector<DifferentialCase> cases() {
    using namespace velmora::testing;
    const Entries three = numberedEntries(3, "ep.test");
    return {
        {"forty numbered episodes", episodePage(numberedEntries(40, "ep.test")), 40, 0},
        {"anchors indented by 69 spaces", episodePage(three, {.anchorIndent = 69}), 3, 0},
        {"anchors indented by 67 spaces fall through", episodePage(three, {.anchorIndent = 67}), 0, -1},
        {"no related-videos block", episodePage(three, {.relatedVideos = false}), 0, -1},
        {"addresses ending in LF alone: labels but no row", episodePage(three, {.addressLineEnd = "\n"}), 0,
         0},
        {"numbered page declared UTF-8", episodePage(three, {.charset = "utf-8"}), 3, 0},
        {"twelve Chinese tiles", tilePage(chinese(12)), 12, 1},
        {"tiles as UTF-8 bytes miss the GBK pagination marker", tilePage(chinese(4), {.utf8Bytes = true}), 0,
         -1},
        {"tile titles in double quotes", tilePage(chinese(3), {.titleOpen = "<li  title=\""}), 0, -1},
        {"tiles with one space before title", tilePage(chinese(3), {.titleOpen = "<li title='"}), 0, -1},
        {"tiles without pagination", tilePage(chinese(3), {.pagination = false}), 0, -1},
        {"three viewing sources", sourcePage({"a.test/1", "b.test/2", "c.test/3"}, {"d.test/4"}), 3, 2},
        {"no viewing source", sourcePage({}, {"d.test/4"}), 0, -1},
        {"numbered then tiles: the first layout wins", episodePage(three) + tilePage(chinese(2)), 3, 0},
        {"tiles then sources", tilePage(chinese(2)) + sourcePage({"a.test/1"}, {}), 2, 1},
        {"a list page is no title page", listPage({"甲", "乙"}), 0, -1},
        {"empty page", Text(), 0, -1},
    };
}

class BuiltinDifferentialTest : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(BuiltinDifferentialTest, InterpretedRuleZeroGivesTheCompiledRows) {
    const DifferentialCase& c = GetParam();
    static const Rule rule = builtinRule();
    const auto compiled = velmora::testing::runCompiledChain(c.page);
    const EpisodeResult interpreted = readEpisodes(rule, c.page, "http://portal.test/title/1.html");

    std::vector<Row> rows;
    for (const auto& row : interpreted.rows) {
        rows.push_back({row.label, row.address});
    }
    EXPECT_EQ(rows, compiled.rows);
    EXPECT_EQ(rows.size(), c.rows);
    EXPECT_EQ(interpreted.matchedLayout, c.layout);
    // The compiled chain runs one worker per layout it tries.
    EXPECT_EQ(static_cast<int>(interpreted.layouts.size()), compiled.fetches);
}

INSTANTIATE_TEST_SUITE_P(TitlePages, BuiltinDifferentialTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// The viewing-source labels and the tile titles are GBK, as the compiled rows are.
TEST(BuiltinDifferential, LabelsAreGbk) {
    const EpisodeResult sources = readEpisodes(
        builtinRule(), velmora::testing::sourcePage({"a.test/1", "b.test/2"}, {}), "http://p.test/");
    ASSERT_EQ(sources.rows.size(), 2U);
    EXPECT_EQ(sources.rows[1].label, text::utf8ToGbk("观看来源2"));
    EXPECT_EQ(sources.rows[1].address, "http://b.test/2");
}

TEST(BuiltinDifferential, MenuListsGiveTheCompiledGroups) {
    const Rule rule = builtinRule();
    ASSERT_EQ(rule.menu.size(), 2U);
    struct MenuCase {
        const char* name;
        Text tv;
        Text anime;
        std::size_t tvTitles;
        std::size_t animeTitles;
    };
    const MenuCase menuCases[] = {
        {"both pages", velmora::testing::listPage({"北方", "南方", "北方"}),
         velmora::testing::listPage({"猫"}), 3, 1},
        {"LF line ends give nothing", velmora::testing::listPage({"北方"}, "\n"),
         velmora::testing::listPage({"猫"}), 0, 1},
        {"empty pages", Text(), Text(), 0, 0},
    };
    for (const auto& c : menuCases) {
        SCOPED_TRACE(c.name);
        const auto [tv, anime] = velmora::testing::runCompiledMenu(c.tv, c.anime);
        const TextArray tvTitles = readMenuList(rule, rule.menu[0], c.tv).titles;
        const TextArray animeTitles = readMenuList(rule, rule.menu[1], c.anime).titles;
        EXPECT_EQ(tvTitles, tv);
        EXPECT_EQ(animeTitles, anime);
        EXPECT_EQ(tvTitles.size(), c.tvTitles);
        EXPECT_EQ(animeTitles.size(), c.animeTitles);
    }
    EXPECT_EQ(rule.menu[0].group, text::utf8ToGbk("最新电视剧："));
    EXPECT_EQ(rule.menu[1].group, text::utf8ToGbk("最火动漫："));
}

}  // namespace
}  // namespace velmora::rules
