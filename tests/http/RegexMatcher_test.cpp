/*
 * Checks RegexMatcher through a table of single runs and through tests that reuse one matcher for
 * several calls. execute() runs the pattern and keeps the results, which the count and text
 * getters then read by numbers starting at 1. Finding nothing is a success with zero matches; a
 * false return is kept for patterns that are rejected or cannot be run to an end.
 */
#include "http/RegexMatcher.h"

#include <gtest/gtest.h>

#include "http/TestNames.h"
#include "text/GbkLiterals.h"

namespace velmora::http {
namespace {

struct ExecuteCase {
    const char* name;
    Text pattern;
    Text subject;
    bool caseSensitive = false;
    bool multiLine = true;
    bool global = true;
    bool quotePlaceholder = false;
    int matches = 0;
    Text firstGroup;  // group 1 of match 1
};

// Must stay above kCases: objects in one file are initialised in order, and the table's patterns
// are built from this text.
const Text kQuote(gbk::kQuotePlaceholder);

// In the empty-match row, "(x*)" on "ab" matches nothing at offsets 0, 1 and 2, the last being the
// end of the subject, hence 3 matches. In the GBK row the group takes just the second byte of a
// two-byte character.
const ExecuteCase kCases[] = {
    {"nothing matches yet execute succeeds", "<meta (x)", "<html>", false, true, true, false, 0, ""},
    {"letter case ignored by default", "<meta (\\w+)", "<META Charset>", false, true, true, false, 1,
     "Charset"},
    {"case-sensitive when asked", "<meta (\\w+)", "<META Charset>", true, true, true, false, 0, ""},
    {"global finds every match", "a(\\d)", "a1 a2 a3", false, true, true, false, 3, "1"},
    {"not global stops at the first", "a(\\d)", "a1 a2 a3", false, true, false, false, 1, "1"},
    {"dot does not cross a line feed", "<meta.+?charset=(\\w+)", "<meta\ncharset=utf8", false, true, true,
     false, 0, ""},
    {"dot crosses a carriage return", "<meta.+?charset=(\\w+)", "<meta \r charset=utf8", false, true, true,
     false, 1, "utf8"},
    {"multiline anchors at line starts", "^(\\w+)$", "one\ntwo", false, true, true, false, 2, "one"},
    {"without multiline only the whole subject", "^(\\w+)$", "one\ntwo", false, false, true, false, 0, ""},
    // Without Multiline "$" is the very end, not before a final line feed.
    {"dollar is the end without multiline", "(\\w+)$", "one\n", false, false, true, false, 0, ""},
    {"quote placeholder stands for a double quote", "=" + kQuote + "(\\w+)" + kQuote, "a=\"x\"", false, true,
     true, true, 1, "x"},
    {"placeholder literal when not asked", "=" + kQuote + "(\\w+)", "a=" + kQuote + "x", false, true, true,
     false, 1, "x"},
    {"empty matches advance one byte", "(x*)", "ab", false, true, true, false, 3, ""},
    {"unset group reads empty", "(a)|(b)", "b", false, true, true, false, 1, ""},
    {"GBK bytes are matched as bytes", "\xD6(\\xD0)", "\xD6\xD0", false, true, true, false, 1, "\xD0"},
};

class Execute : public testing::TestWithParam<ExecuteCase> {};

TEST_P(Execute, RunsWithTheComponentsOptions) {
    const ExecuteCase& c = GetParam();
    RegexMatcher matcher;
    ASSERT_TRUE(
        matcher.execute(c.pattern, c.subject, c.caseSensitive, c.multiLine, c.global, c.quotePlaceholder));
    EXPECT_EQ(matcher.matchCount(), c.matches);
    // Also asked when the count is 0, where it must give an empty text.
    EXPECT_EQ(matcher.subMatchText(1, 1), c.firstGroup);
}

INSTANTIATE_TEST_SUITE_P(Cases, Execute, testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(RegexMatcher, RejectedPatternReturnsFalseAndLeavesNoMatch) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("(a)", "a"));
    // The same matcher has just succeeded, so the checks below show that the old match is dropped.
    EXPECT_FALSE(matcher.execute("(unclosed", "a"));
    EXPECT_EQ(matcher.matchCount(), 0);
    EXPECT_EQ(matcher.subMatchText(1, 1), "");
}

TEST(RegexMatcher, RunawayBacktrackingIsAFailureNotAHang) {
    RegexMatcher matcher;
    // The nested repeats can split 40 letters in 2^39 ways, and the final "b" makes each of them
    // fail, so the search has to be given up.
    EXPECT_FALSE(matcher.execute("(a+)+$", std::string(40, 'a') + "b"));
}

TEST(RegexMatcher, SubMatchTextOutOfRangeIsEmpty) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("(\\w)(\\d)", "a1 b2"));
    EXPECT_EQ(matcher.subMatchText(2, 2), "2");
    std::int32_t position = 0;
    EXPECT_EQ(matcher.subMatchText(2, 1, &position), "b");
    // Positions count bytes from 0, unlike match and group numbers: in "a1 b2" the "b" is at 3.
    EXPECT_EQ(position, 3);
    // There are two matches with two groups each, so these pairs lie just below and just above
    // both ranges. Group 0 does not stand for the whole match here. The position enters the loop
    // as 3, so the first -1 shows that a miss overwrites it.
    for (const auto& [match, group] : {std::pair{0, 1}, {1, 0}, {3, 1}, {1, 3}, {-1, -1}}) {
        SCOPED_TRACE(testing::Message() << "match " << match << " group " << group);
        EXPECT_EQ(matcher.subMatchText(match, group, &position), "");
        EXPECT_EQ(position, -1);
    }
}

TEST(RegexMatcher, EachExecuteReplacesThePreviousResults) {
    RegexMatcher matcher;
    ASSERT_TRUE(matcher.execute("(\\d)", "1 2 3"));
    ASSERT_TRUE(matcher.execute("(x)", "x", false, true, true, false));
    // One match, not the three of the first run.
    EXPECT_EQ(matcher.matchCount(), 1);
    EXPECT_EQ(matcher.matchText(1), "x");
    EXPECT_EQ(matcher.subMatchCount(), 1);
    EXPECT_EQ(matcher.patternText(), "(x)");
}

}  // namespace
}  // namespace velmora::http
