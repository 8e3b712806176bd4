/*
 * Checks that formatUtc turns Unix seconds into UTC text by a given pattern, before and after 1970
 * and under another local time zone.
 */
#include "base/UtcTime.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

TEST(FormatUtc, WritesUnixSecondsAsUtcText) {
    struct Case {
        std::int64_t seconds;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {0, "%Y-%m-%dT%H:%M:%SZ", "1970-01-01T00:00:00Z"},
        {1700000000, "%Y-%m-%dT%H:%M:%SZ", "2023-11-14T22:13:20Z"},
        {951782400, "%Y-%m-%dT%H:%M:%SZ", "2000-02-29T00:00:00Z"},
        {4102444799, "%Y-%m-%dT%H:%M:%SZ", "2099-12-31T23:59:59Z"},
        {-1, "%Y-%m-%dT%H:%M:%SZ", "1969-12-31T23:59:59Z"},
        {1700000000, "%Y%m%dT%H%M%SZ", "20231114T221320Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatUtc(c.seconds, c.format), c.expected);
    }
}

// Local time must not leak in: the same text whatever TZ says.
TEST(FormatUtc, IgnoresTheLocalTimeZone) {
    setenv("TZ", "Asia/Shanghai", 1);
    // Makes the C library take up the new TZ. Shanghai is eight hours ahead, so local time would
    // show 06:13:20 on the 15th.
    tzset();
    EXPECT_EQ(formatUtc(1700000000, "%Y-%m-%dT%H:%M:%SZ"), "2023-11-14T22:13:20Z");
}

}  // namespace
}  // namespace velmora::base
