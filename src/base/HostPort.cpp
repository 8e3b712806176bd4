/*
 * Splits an authority into host and port text without copying, so the parts are valid only as long
 * as the text passed in. The port text is not checked by the split; parsePort does that
 * separately.
 */
#include "base/HostPort.h"

namespace velmora::base {

std::optional<std::uint16_t> parsePort(std::string_view digits) {
    // Five digits reach 99999 at most, so the sum below cannot overflow. Leading zeros count as
    // digits: "00080" gives 80.
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<HostAndPort> splitHostAndPort(std::string_view authority) {
    HostAndPort parts;
    std::string_view after;
    if (!authority.empty() && authority.front() == '[') {
        // For "[::1]:80" close is 4, the host is "::1" and after is ":80".
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        parts.bracketed = true;
        parts.host = authority.substr(1, close - 1);
        after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            return std::nullopt;
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        // Without a colon, colon is npos and substr takes the whole text as the host.
        parts.host = authority.substr(0, colon);
        after = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!after.empty()) {
        parts.hasPort = true;
        parts.port = after.substr(1);
    }
    return parts;
}

}  // namespace velmora::base
