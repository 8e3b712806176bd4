#include "http/ResponseHead.h"

#include <gtest/gtest.h>

#include "http/TestNames.h"

namespace velmora::http {
namespace {

// The parts the exchange reads to tell a final answer from a redirect it follows; the parts webRequest
// hands its caller are pinned by the request tests.
struct HeadCase {
    const char* name;
    Text block;
    int statusCode;
    bool hasLocationField;
};

const HeadCase kHeads[] = {
    {"plain answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 200, false},
    {"redirect", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", 302, true},
    {"location without a space and in any case", "HTTP/1.1 301 Moved\r\nLOCATION:/x\r\n\r\n", 301, true},
    {"a status line is no field", "Location: /x\r\n\r\n", 0, false},
    {"a field named like it is not it", "HTTP/1.1 302 Found\r\nX-Location: /x\r\n\r\n", 302, false},
    {"interim answer", "HTTP/1.1 100 Continue\r\n\r\n", 100, false},
    {"letters for a code", "HTTP/1.1 2OO OK\r\n\r\n", 0, false},
    {"too short for a code", "HTTP/1.1 20", 0, false},
    {"no space at all", "HTTP/1.1\r\n\r\n", 0, false},
    {"empty", "", 0, false},
};

class Head : public testing::TestWithParam<HeadCase> {};

TEST_P(Head, GivesStatusCodeAndLocationField) {
    const HeadCase& c = GetParam();
    const ResponseHead head = parseResponseHead(c.block);
    EXPECT_EQ(head.statusCode, c.statusCode);
    EXPECT_EQ(head.hasLocationField, c.hasLocationField);
}

INSTANTIATE_TEST_SUITE_P(Cases, Head, testing::ValuesIn(kHeads),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// The block keeps every byte but the spelling of "Set-Cookie", whether or not it ends in CR LF.
TEST(ResponseHead, BlockKeepsItsBytesAndSpellsSetCookieOneWay) {
    const std::pair<Text, Text> cases[] = {
        {"HTTP/1.1 200 OK\r\nset-COOKIE: a=1\r\n\r\n", "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n\r\n"},
        {"HTTP/1.1 200 OK\r\nX: y", "HTTP/1.1 200 OK\r\nX: y"},
        {"HTTP/1.1 200 OK\r\n\r\n\r\n", "HTTP/1.1 200 OK\r\n\r\n\r\n"},
        {"a\rb\nc\r\n", "a\rb\nc\r\n"},
    };
    for (const auto& [raw, block] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(parseResponseHead(raw).block, block);
    }
}

}  // namespace
}  // namespace velmora::http
