/*
 * Cuts an address from left to right: scheme, authority, path, then query and fragment together.
 * crackUrl returns nullopt at the first part that fails, so a result has a non-empty host and a
 * nonzero port. objectName turns such a result into the request target.
 */
#include "http/CrackedUrl.h"

#include <algorithm>
#include <string_view>

#include "base/AsciiText.h"
#include "base/HostPort.h"

namespace velmora::http {

using base::startsWithIgnoreCase;

std::optional<CrackedUrl> crackUrl(const Text& address) {
    if (std::any_of(address.begin(), address.end(), [](char c) {
            // Where char is signed, bytes from 0x80 up would be negative and fail the test below
            // 0x20 without this cast.
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
        })) {
        return std::nullopt;
    }
    CrackedUrl url;
    std::string_view rest(address);
    if (startsWithIgnoreCase(rest, "http://")) {
        rest.remove_prefix(7);
    } else if (startsWithIgnoreCase(rest, "https://")) {
        url.secure = true;
        rest.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    url.port = url.secure ? 443 : 80;

    // The authority is cut off before the search for "@", so an "@" in a path or query is not
    // taken for the end of user info.
    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);  // user info is not asked for
    }

    const auto parts = base::splitHostAndPort(authority);
    if (!parts || parts->host.empty() || parts->host.find(' ') != std::string_view::npos) {
        return std::nullopt;
    }
    if (parts->hasPort && !parts->port.empty()) {  // "host:" means the scheme's port
        const auto port = base::parsePort(parts->port);
        if (!port) {
            return std::nullopt;
        }
        url.port = *port;
    }
    url.host = Text(parts->host);

    // "/a?b=1#c" gives the path "/a" and the extra "?b=1#c"; objectName then returns "/a?b=1".
    const std::size_t extraStart = rest.find_first_of("?#");
    url.path = Text(rest.substr(0, extraStart));
    if (extraStart != std::string_view::npos) {
        url.extraInfo = Text(rest.substr(extraStart));
    }
    return url;
}

Text objectName(const CrackedUrl& url) {
    if (url.path.empty()) {
        return "/";
    }
    const std::string_view extra(url.extraInfo);
    return url.path + Text(extra.substr(0, extra.find('#')));
}

}  // namespace velmora::http
