#include "base/AsciiText.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

// Only A-Z fold: GBK lead and trail bytes (and any byte above 0x7F) compare as they are.
TEST(AsciiText, OnlyAsciiLettersFold) {
    EXPECT_TRUE(equalsIgnoreCase("Set-Cookie", "SET-cookie"));
    EXPECT_FALSE(equalsIgnoreCase("\xC4\xE3", "\xE4\xE3"));
    EXPECT_FALSE(equalsIgnoreCase("[", "{"));  // 0x5B and 0x7B differ by the case bit but are no letters
    EXPECT_FALSE(equalsIgnoreCase("abc", "ab"));
    EXPECT_EQ(asciiLower('Z'), 'z');
    EXPECT_EQ(asciiLower('\xC4'), '\xC4');
}

TEST(AsciiText, PrefixAndContainment) {
    EXPECT_TRUE(startsWithIgnoreCase("HTTP://host/", "http://"));
    EXPECT_FALSE(startsWithIgnoreCase("http:/", "http://"));
    EXPECT_TRUE(startsWithIgnoreCase("x", ""));
    EXPECT_TRUE(containsIgnoreCase("a\r\nuser-agent: x", "User-Agent: "));
    EXPECT_FALSE(containsIgnoreCase("User-Agent:x", "User-Agent: "));
}

TEST(AsciiText, TrimmedTakesBlanksFromBothEndsOnly) {
    EXPECT_EQ(trimmed(" \t a b \t "), "a b");
    EXPECT_EQ(trimmed(" \t "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed("\tx ", " "), "\tx");
    EXPECT_EQ(trimmed("\r\nx\r", " \r"), "\nx");
}

}  // namespace
}  // namespace velmora::base
