/*
 * Covers the two steps that prepare request headers. buildRequestHeaders() takes the caller's
 * lines, ends them with a line break and appends the default lines the caller has not given, with
 * the cookie line last. headerLinesToSend() splits such a text into single lines, cleans them and
 * merges repeated names, or fails as a whole. The expected texts are exact, so the order of the
 * defaults is checked along with their presence.
 */
#include "http/RequestHeaders.h"

#include <gtest/gtest.h>

#include "http/TestNames.h"

namespace velmora::http {
namespace {

// These six defaults are listed in the order in which they are appended. They must stay above
// kBuildCases, whose rows are joined from them during initialisation.
const Text kUserAgent =
    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n";
const Text kAccept = "Accept: text/html, application/xhtml+xml, */*\r\n";
const Text kEncoding = "Accept-Encoding: gbk, GB2312\r\n";
const Text kLanguage = "Accept-Language: zh-cn\r\n";
const Text kContentType = "Content-Type: application/x-www-form-urlencoded\r\n";
const Text kCache = "Cache-Control: no-cache\r\n";

struct BuildCase {
    const char* name;
    Text headers;
    Text cookies;
    Text expected;
};

// In the row with several caller lines, the caller's Accept and Cache-Control suppress those two
// defaults, while X-A matches no probe, so the other four follow.
const BuildCase kBuildCases[] = {
    {"defaults only", "", "", kUserAgent + kAccept + kEncoding + kLanguage + kContentType + kCache},
    {"cookie line when cookies are given", "", "a=1; b=2",
     kUserAgent + kAccept + kEncoding + kLanguage + kContentType + kCache + "Cookie: a=1; b=2\r\n"},
    {"user agent probe ignores letter case", "user-agent: X", "",
     "user-agent: X\r\n" + kAccept + kEncoding + kLanguage + kContentType + kCache},
    // The content-type probe is the one case-sensitive probe, so the default still follows.
    {"content type probe is case-sensitive", "content-type: text/plain", "",
     "content-type: text/plain\r\n" + kUserAgent + kAccept + kEncoding + kLanguage + kContentType + kCache},
    {"content type probe needs no space", "Content-Type:text/plain", "",
     "Content-Type:text/plain\r\n" + kUserAgent + kAccept + kEncoding + kLanguage + kCache},
    // The other probes end in a space: without it the caller's line does not count.
    {"user agent without the space does not suppress", "User-Agent:X", "",
     "User-Agent:X\r\n" + kUserAgent + kAccept + kEncoding + kLanguage + kContentType + kCache},
    {"caller cookie line wins over cookies", "COOKIE: x=1", "y=2",
     "COOKIE: x=1\r\n" + kUserAgent + kAccept + kEncoding + kLanguage + kContentType + kCache},
    {"several caller lines", "X-A: 1\r\nAccept: */*\r\nCache-Control: max-age=0", "",
     "X-A: 1\r\nAccept: */*\r\nCache-Control: max-age=0\r\n" + kUserAgent + kEncoding + kLanguage +
         kContentType},
    // The Accept probe needs ": " right after "Accept", so an Accept-Encoding line does not count.
    {"accept-encoding does not hide accept", "Accept-Encoding: identity", "",
     "Accept-Encoding: identity\r\n" + kUserAgent + kAccept + kLanguage + kContentType + kCache},
};

class BuildRequestHeaders : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildRequestHeaders, AppendsTheDefaultsWhoseProbeIsAbsent) {
    const BuildCase& c = GetParam();
    EXPECT_EQ(buildRequestHeaders(c.headers, c.cookies), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BuildRequestHeaders, testing::ValuesIn(kBuildCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(HeaderLinesToSend, LaterLineReplacesAnEarlierOneOfTheSameNameInPlace) {
    // Names are compared without letter case. The third line takes over the first line's slot, so
    // Content-Type stays ahead of X.
    const auto lines =
        headerLinesToSend("content-type: text/plain\r\nX: 1\r\nContent-Type: application/x\r\n");
    // The result is empty on failure, so it is checked before it is dereferenced.
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (TextArray{"Content-Type: application/x", "X: 1"}));
}

// A cookie value carrying a line break must not become a header of its own on the wire.
TEST(HeaderLinesToSend, StrayLineBreaksInsideALineBecomeSpaces) {
    // Only a carriage return and line feed together end a line; either one alone turns into a
    // space. The empty line in the middle yields no entry.
    const auto lines = headerLinesToSend("A: 1\nB: 2\rC: 3\r\n\r\nCookie: sid=1\rX-Injected: yes\r\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (TextArray{"A: 1 B: 2 C: 3", "Cookie: sid=1 X-Injected: yes"}));
}

TEST(HeaderLinesToSend, LeadingBlanksAreDroppedSoNoLineFoldsIntoTheOneBefore) {
    // In HTTP/1.1 a line that starts with a blank can be read as a continuation of the previous
    // value, here making "X-Folded: yes" part of A.
    const auto lines = headerLinesToSend("A: 1\r\n \tX-Folded: yes\r\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (TextArray{"A: 1", "X-Folded: yes"}));
}

TEST(HeaderLinesToSend, ALineWithoutANameFails) {
    // One bad line fails the whole text, even after the valid "A: 1". In the last text nothing is
    // left before the colon once the blanks are dropped.
    for (const Text text : {"A: 1\r\nno colon", ": value", "  : value"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(headerLinesToSend(text));
    }
    // An empty text is not a failure: it gives a list with no lines.
    EXPECT_EQ(headerLinesToSend(""), TextArray{});
}

}  // namespace
}  // namespace velmora::http
