#pragma once

// Splitting an address into the parts a request needs, the way the platform's URL cracker does for the
// two schemes the client accepts.

#include <cstdint>
#include <optional>

#include "text/Text.h"

namespace velmora::http {

struct CrackedUrl {
    bool secure = false;  // https
    Text host;            // without brackets for an IPv6 literal, without user info
    std::uint16_t port = 0;
    Text path;       // empty when the address has none
    Text extraInfo;  // "?query" and/or "#fragment" as written, empty when absent
};

// The scheme must be http or https (any letter case) followed by "://"; a host is required; a port,
// when given, is 1 to 65535. Control characters and spaces in the host fail, as do addresses with any
// byte below 0x20 or 0x7F: they cannot be sent on a request line.
std::optional<CrackedUrl> crackUrl(const Text& address);

// The request target of a cracked address: the path with its query, or "/" alone when the path is
// empty (its query then is not sent). A fragment is never sent.
Text objectName(const CrackedUrl& url);

}  // namespace velmora::http
