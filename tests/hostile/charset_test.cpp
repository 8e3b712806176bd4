// Pages whose declared charset does not exist, or that the bytes contradict. The user sees either the
// page's rows exactly or no row; never a crash, a hang or a half-garbled row.

#include <atomic>

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "text/CodePage.h"

namespace velmora::hostile {
namespace {

using namespace std::chrono_literals;

const std::vector<std::pair<std::string, std::string>> kTiles{{"上部", "v.test/1.html"},
                                                              {"下部", "v.test/2.html"}};

TEST(DeclaredCharset, UnknownNameLeavesTheBytesAsGbk) {
    for (const char* charset : {"x-velmora-no-such-set", "utf-99", "-"}) {
        SCOPED_TRACE(charset);
        const Rows rows = servedRows(30s, tilePage(kTiles, {.charset = charset}));
        ASSERT_EQ(rows.size(), 2U);
        EXPECT_EQ(rows[0], (testing::Row{text::utf8ToGbk("上部"), "http://v.test/1.html"}));
        EXPECT_EQ(rows[1], (testing::Row{text::utf8ToGbk("下部"), "http://v.test/2.html"}));
    }
}

// Every layout's markers hold Chinese text, so a page whose bytes contradict its declaration loses its
// markers with its Chinese: no row at all (never a half-garbled one), and the chain tries each layout
// once and ends.
TEST(DeclaredCharset, ContradictingBytesShowNoRow) {
    struct Case {
        const char* name;
        Text page;
    };
    const Case cases[] = {
        {"GBK bytes declared UTF-8", tilePage(kTiles, {.charset = "utf-8"})},
        {"UTF-8 bytes declared big5", tilePage(kTiles, {.charset = "big5", .utf8Bytes = true})},
        {"UTF-8 bytes declared shift_jis", tilePage(kTiles, {.charset = "shift_jis", .utf8Bytes = true})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int requests = 0;
        EXPECT_TRUE(servedRows(30s, c.page, &requests).empty());
        EXPECT_EQ(requests, 3);
    }
}

// The declarations that do match the bytes: the labels arrive as the same GBK text.
TEST(DeclaredCharset, MatchingDeclarationsGiveTheSameRows) {
    const Rows expected{{text::utf8ToGbk("上部"), "http://v.test/1.html"},
                        {text::utf8ToGbk("下部"), "http://v.test/2.html"}};
    EXPECT_EQ(servedRows(30s, tilePage(kTiles, {.charset = "UTF-8", .utf8Bytes = true})), expected);
    EXPECT_EQ(servedRows(30s, tilePage(kTiles, {.charset = "GB2312"})), expected);
    EXPECT_EQ(servedRows(30s, tilePage(kTiles, {.charset = "gbk"})), expected);
}

// A charset that turns every byte pair into one character (UTF-16) leaves no marker to find: no row,
// and the chain ends.
TEST(DeclaredCharset, WideCharsetOverNarrowBytesShowsNothing) {
    EXPECT_TRUE(servedRows(30s, tilePage(kTiles, {.charset = "utf-16"})).empty());
    EXPECT_TRUE(servedRows(30s, tilePage(kTiles, {.charset = "utf-32"})).empty());
}

}  // namespace
}  // namespace velmora::hostile
