/*
 * Checks the URL texts handed to libcurl: proxy settings turned into proxy URLs, and request URLs
 * put together from their parts.
 */
#include "http/CurlUrl.h"

#include <gtest/gtest.h>

namespace velmora::http {
namespace {

TEST(CurlUrl, ProxyNamesBecomeHttpProxyUrls) {
    // A missing port becomes 80. Other schemes, user info, a path, a space or an empty host give
    // no URL at all.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"proxy.test:3128", "http://proxy.test:3128"},
        {"http=proxy.test:3128", "http://proxy.test:3128"},
        {"HTTP=proxy.test", "http://proxy.test:80"},
        {"http://proxy.test:8080/", "http://proxy.test:8080"},
        {"[::1]", "http://[::1]:80"},
        {"[::1]:3128", "http://[::1]:3128"},
        {"socks5://proxy.test:1080", std::nullopt},
        {"https://proxy.test:443", std::nullopt},
        {"user@proxy.test:3128", std::nullopt},
        {"proxy.test:3128/path", std::nullopt},
        {"proxy test:3128", std::nullopt},
        {"http=", std::nullopt},
    };
    for (const auto& [name, url] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(curlProxyUrl(name), url);
    }
}

TEST(CurlUrl, RequestUrlEscapesWhatThePlatformEscapes) {
    // The port is written even when it is the default. The space is escaped, while the '?' stays
    // as the start of the query.
    EXPECT_EQ(requestUrl(false, "example.test", 80, "/a b?q=1"), "http://example.test:80/a%20b?q=1");
    // The host comes without brackets and gets them here, as its colons would otherwise run into
    // the port.
    EXPECT_EQ(requestUrl(true, "::1", 8443, "/"), "https://[::1]:8443/");
    // GBK 中 is UTF-8 E4 B8 AD on the wire.
    EXPECT_EQ(requestUrl(false, "example.test", 80, "/\xD6\xD0"), "http://example.test:80/%E4%B8%AD");
    EXPECT_TRUE(curlParsesUrl(requestUrl(false, "example.test", 80, "/x")));
    // The space in the host is what makes it unparseable.
    EXPECT_FALSE(curlParsesUrl("http://exa mple.test:80/"));
}

}  // namespace
}  // namespace velmora::http
