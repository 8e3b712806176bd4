#pragma once

// The authority part of an address or a configured host: "host", "host:port", "[v6]" or "[v6]:port".

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::base {

// A port of 1 to 65535 written with one to five digits and nothing else.
std::optional<std::uint16_t> parsePort(std::string_view digits);

struct HostAndPort {
    std::string_view host;  // without the brackets of an IPv6 literal
    bool bracketed = false;
    bool hasPort = false;   // a colon follows the host; port may still be empty
    std::string_view port;  // the text after that colon, unchecked
};

// Splits at the last colon, or after "]" for a bracketed host; nullopt for a bracket that is not closed
// or is followed by anything but ":port".
std::optional<HostAndPort> splitHostAndPort(std::string_view authority);

}  // namespace velmora::base
