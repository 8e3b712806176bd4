/*
 * Checks that the marker constants hold the GBK bytes of their readable text, for the table below
 * and for the entries found in the header.
 */
#include "scrape/Markers.h"

#include <gtest/gtest.h>

#include "text/CodePage.h"
#include "text/LiteralHeader.h"

namespace velmora::scrape {
namespace {

// A u8 literal consists of char8_t in C++20 and does not convert to char, so the bytes are
// reinterpreted unchanged.
Text utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

struct Literal {
    const char* name;
    std::string_view gbk;
    std::u8string_view utf8;
};

const Literal kLiterals[] = {
    {"kRelatedVideos", markers::kRelatedVideos, u8"相关视频"},
    {"kPagination", markers::kPagination, u8"分页"},
    {"kSiteOrderLabel", markers::kSiteOrderLabel, u8"站点排序："},
    {"kViewingSource", markers::kViewingSource, u8"观看来源"},
};

TEST(MarkerLiterals, EqualTheGbkFormOfTheirText) {
    for (const Literal& literal : kLiterals) {
        SCOPED_TRACE(literal.name);
        EXPECT_EQ(Text(literal.gbk), text::utf8ToGbk(utf8(literal.utf8)));
    }
}

// Entries added after the table above are held to the UTF-8 text in their comment.
TEST(MarkerLiterals, EveryEntryInTheHeaderMatchesItsComment) {
    // A lower bound lets the header gain entries without a change here, yet fails if the scan
    // finds fewer than the table lists.
    EXPECT_GE(testing_support::expectLiteralsMatchTheirComments("src/scrape/Markers.h"),
              static_cast<int>(std::size(kLiterals)));
}

}  // namespace
}  // namespace velmora::scrape
