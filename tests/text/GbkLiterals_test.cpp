#include "text/GbkLiterals.h"

#include <gtest/gtest.h>

#include "text/CodePage.h"
#include "text/LiteralHeader.h"

namespace velmora::text {
namespace {

Text utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

TEST(GbkLiterals, EqualTheGbkFormOfTheirText) {
    EXPECT_EQ(Text(gbk::kQuotePlaceholder), utf8ToGbk(utf8(u8"#引号")));
}

// Entries added later are held to the UTF-8 text in their comment.
TEST(GbkLiterals, EveryEntryInTheHeaderMatchesItsComment) {
    EXPECT_GE(testing_support::expectLiteralsMatchTheirComments("src/text/GbkLiterals.h"), 1);
}

}  // namespace
}  // namespace velmora::text
