/*
 * Checks the percent-encoding of GBK text under the four combinations of urlEncode's two flags.
 * Table rows run through one parameterized test, and a last test pins what the flags default to.
 */
#include "text/UrlEncode.h"

#include <gtest/gtest.h>

namespace velmora::text {
namespace {

struct Case {
    const char* name;
    Text text;
    // When set, letters, digits, dot and hyphen pass through; the rows still expect %5F and %7E
    // for underscore and tilde.
    bool keepUnreserved;
    // Chooses which bytes are escaped: the GBK pair D6 D0 gives %D6%D0 when false and %E4%B8%AD
    // when true.
    bool asUtf8;
    Text expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"empty", "", false, false, ""},
    {"empty keeping unreserved", "", true, false, ""},
    {"empty as UTF-8", "", false, true, ""},
    {"empty in both modes", "", true, true, ""},
    {"search mode escapes letters", "abc", false, true, "%61%62%63"},
    {"space is %20", "a b", true, false, "a%20b"},
    {"unreserved pass unchanged", "1.5-2", true, false, "1.5-2"},
    {"all letters and digits pass", "AZaz09", true, false, "AZaz09"},
    {"slash, underscore, tilde, star and plus are escaped", "/_~*+", true, false, "%2F%5F%7E%2A%2B"},
    {"leading zero kept", "\t\x01", false, false, "%09%01"},
    {"upper-case hex", "\xAB\xFE", false, false, "%AB%FE"},
    {"two Chinese characters as UTF-8", "\xD6\xD0\xCE\xC4", false, true, "%E4%B8%AD%E6%96%87"},
    {"two Chinese characters as GBK", "\xD6\xD0\xCE\xC4", false, false, "%D6%D0%CE%C4"},
    {"high bytes escaped even when keeping", "a\xD6\xD0", true, false, "a%D6%D0"},
    {"euro sign as UTF-8", "\x80", true, true, "%E2%82%AC"},
};

class UrlEncodeCases : public testing::TestWithParam<Case> {};

TEST_P(UrlEncodeCases, Encodes) {
    const Case& c = GetParam();
    EXPECT_EQ(urlEncode(c.text, c.keepUnreserved, c.asUtf8), c.expected);
}

// With no name generator, tests are numbered by row, so inserting a row renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, UrlEncodeCases, testing::ValuesIn(kCases));

TEST(UrlEncode, LeftOutFlagsAreFalse) {
    EXPECT_EQ(urlEncode("a.\xD6\xD0"), "%61%2E%D6%D0");
    EXPECT_EQ(urlEncode("a.\xD6\xD0", true), "a.%D6%D0");
}

}  // namespace
}  // namespace velmora::text
