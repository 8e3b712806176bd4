// Host configuration and the addresses built from it.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "text/CodePage.h"

namespace velmora::hosts {
namespace {

HostConfig configWith(const std::map<std::string, std::string>& environment) {
    return hostConfigFrom([&environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
}

TEST(HostConfigTest, DefaultsPointAtTheSamplePortalOnLoopback) {
    const HostConfig config = configWith({});
    EXPECT_EQ(tvSeriesListAddress(config),
              "http://127.0.0.1:28380/dianshi/list.php?cat=all&year=all&act=all&area=all");
    EXPECT_EQ(animeListAddress(config), "http://127.0.0.1:28380/dongman/list");
    const char* const prefixes[] = {
        "https://127.0.0.1:28381/webcloud/?v=", "http://127.0.0.1:28382/index.php?url=",
        "http://127.0.0.1:28383/yun?url=",      "http://127.0.0.1:28384/tong.php?url=",
        "http://127.0.0.1:28385/vip.php?url=",  "http://127.0.0.1:28386/s/?qt=",
        "http://127.0.0.1:28387/Common/?url=",
    };
    for (int line = 0; line < kPlaybackLineCount; ++line) {
        EXPECT_EQ(linePrefix(config, line), prefixes[line]) << "line " << line;
    }
    EXPECT_EQ(linePrefix(config, -1), "");
    EXPECT_EQ(linePrefix(config, 7), "");
}

TEST(HostConfigTest, SearchAddressEscapesEveryUtf8ByteOfTheTitle) {
    const HostConfig config;
    const struct {
        Text title;
        Text query;
    } cases[] = {
        {"", ""},
        {"abc", "%61%62%63"},
        {"a b+c", "%61%20%62%2B%63"},
        {text::utf8ToGbk("青石巷"), "%E9%9D%92%E7%9F%B3%E5%B7%B7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(searchAddress(config, c.title), "http://127.0.0.1:28380/index.php?kw=" + c.query);
    }
}

TEST(HostConfigTest, EnvironmentOverridesEachHost) {
    const HostConfig config = configWith({{"VELMORA_SEARCH_HOST", "search.example"},
                                          {"VELMORA_MAIN_HOST", "main.example:8080"},
                                          {"VELMORA_LINE0_HOST", "[::1]:8443"},
                                          {"VELMORA_LINE6_HOST", "line6.example"}});
    EXPECT_EQ(searchAddress(config, "a"), "http://search.example/index.php?kw=%61");
    EXPECT_EQ(animeListAddress(config), "http://main.example:8080/dongman/list");
    EXPECT_EQ(linePrefix(config, 0), "https://[::1]:8443/webcloud/?v=");
    EXPECT_EQ(linePrefix(config, 1), "http://127.0.0.1:28382/index.php?url=");
    EXPECT_EQ(linePrefix(config, 6), "http://line6.example/Common/?url=");
}

// A value that is not a bare host and port would bend the addresses built from it; it keeps the default.
TEST(HostConfigTest, ValuesThatAreNotHostAndPortKeepTheDefault) {
    const char* const rejected[] = {"",
                                    "http://evil.example",
                                    "evil.example/path",
                                    "user@evil.example",
                                    "evil.example:0",
                                    "e:65536",
                                    "e:80x",
                                    "e:",
                                    "a b",
                                    "evil.example?x=",
                                    "-lead",
                                    "[::1",
                                    "[zz]",
                                    "[::1]x",
                                    "e:80:81",
                                    "e\r\nX: y"};
    for (const char* value : rejected) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(isHostAndPort(value));
        EXPECT_EQ(configWith({{"VELMORA_MAIN_HOST", value}}).mainHost, "127.0.0.1:28380");
    }
    for (const char* value :
         {"localhost", "127.0.0.1:1", "portal.example:65535", "my_host-2.example", "[::1]"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(isHostAndPort(value));
    }
}

}  // namespace
}  // namespace velmora::hosts
