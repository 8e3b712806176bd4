/*
 * Takes addresses apart with crackUrl and compares security flag, host, port and the request
 * target that objectName builds from the result. A second test lists addresses for which crackUrl
 * must give no result at all.
 */
#include "http/CrackedUrl.h"

#include <gtest/gtest.h>

#include "http/TestNames.h"

namespace velmora::http {
namespace {

struct CrackCase {
    const char* name;
    Text address;
    bool secure;
    // Kept in the case it was written in, and without the brackets of an IPv6 literal.
    Text host;
    // 80 or 443 by scheme when the address has no port or nothing after the colon.
    std::uint16_t port;
    Text objectName;
};

const CrackCase kCases[] = {
    {"plain with path and query", "http://example.test/a/b?c=d", false, "example.test", 80, "/a/b?c=d"},
    {"secure default port", "https://example.test/", true, "example.test", 443, "/"},
    {"scheme in capitals", "HTTPS://Example.test:8443/x", true, "Example.test", 8443, "/x"},
    {"no path", "http://example.test", false, "example.test", 80, "/"},
    // A query straight after the host is dropped: the target is "/" alone.
    {"query without path is not sent", "http://example.test?a=1", false, "example.test", 80, "/"},
    {"fragment never sent", "http://example.test/p?q=1#frag", false, "example.test", 80, "/p?q=1"},
    {"user info skipped", "http://user:pw@example.test:81/p", false, "example.test", 81, "/p"},
    {"IPv6 literal", "http://[::1]:8080/p", false, "::1", 8080, "/p"},
    {"empty port means the default", "http://example.test:/p", false, "example.test", 80, "/p"},
    {"GBK bytes in the path kept for escaping later", "http://h/\xD6\xD0", false, "h", 80, "/\xD6\xD0"},
};

class CrackUrl : public testing::TestWithParam<CrackCase> {};

TEST_P(CrackUrl, SplitsTheAddress) {
    const CrackCase& c = GetParam();
    const auto url = crackUrl(c.address);
    // Must be an ASSERT, since the lines below read through the result.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->secure, c.secure);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(objectName(*url), c.objectName);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrackUrl, testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(CrackUrl, RefusesWhatCannotBeRequested) {
    // Ports must lie in 1 to 65535, so 0 and 65536 both fail. Spaces and control characters are
    // refused anywhere: a line break in the target would end the request line and begin a header.
    for (const Text address :
         {"", "example.test/path", "ftp://example.test/", "file:///etc/passwd", "http:/x", "http://",
          "http://:80/", "http://h:0/", "http://h:65536/", "http://h:8a/", "http://[::1/",
          "http://h/a b\r\nX: y", "http://h\t/", "http://a b/"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(crackUrl(address));
    }
}

}  // namespace
}  // namespace velmora::http
