/*
 * Checks by table how parsePort reads a port number and how splitHostAndPort cuts an authority
 * into host and port text. The split does not judge the port: "a:b:c" splits with the port text
 * "c".
 */
#include "base/HostPort.h"

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

TEST(HostPort, PortsAreOneToFiveDigitsUpTo65535) {
    // An empty optional means refused. The length counts leading zeros: "00080" has five digits
    // and gives 80, "000080" has six and is refused.
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"1", 1},       {"80", 80}, {"65535", 65535}, {"00080", 80}, {"0", {}},   {"65536", {}},
        {"000080", {}}, {"", {}},   {"8a", {}},       {"+80", {}},   {" 80", {}}, {"-1", {}},
    };
    for (const auto& [digits, port] : cases) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(parsePort(digits), port);
    }
}

// hasPort tells "example.test:" from "example.test", since the port text is empty in both.
struct SplitCase {
    const char* authority;
    bool splits;
    const char* host;
    bool bracketed;
    bool hasPort;
    const char* port;
};

TEST(HostPort, SplitsAtTheLastColonOrAfterTheBracket) {
    const SplitCase cases[] = {
        {"example.test", true, "example.test", false, false, ""},
        {"example.test:8080", true, "example.test", false, true, "8080"},
        {"example.test:", true, "example.test", false, true, ""},
        {"a:b:c", true, "a:b", false, true, "c"},
        {"[::1]", true, "::1", true, false, ""},
        {"[::1]:443", true, "::1", true, true, "443"},
        {"[]", true, "", true, false, ""},
        {"", true, "", false, false, ""},
        {"[::1", false, "", false, false, ""},
        {"[::1]x", false, "", false, false, ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.authority);
        const auto parts = splitHostAndPort(c.authority);
        // Stops at a wrong outcome; in refused rows the remaining expected fields are not
        // compared.
        ASSERT_EQ(parts.has_value(), c.splits);
        if (parts) {
            EXPECT_EQ(parts->host, c.host);
            EXPECT_EQ(parts->bracketed, c.bracketed);
            EXPECT_EQ(parts->hasPort, c.hasPort);
            EXPECT_EQ(parts->port, c.port);
        }
    }
}

}  // namespace
}  // namespace velmora::base
