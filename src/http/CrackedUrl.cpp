#include "http/CrackedUrl.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace velmora::http {

namespace {

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::optional<std::uint16_t> parsePort(std::string_view digits) {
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

}  // namespace

std::optional<CrackedUrl> crackUrl(const Text& address) {
    if (std::any_of(address.begin(), address.end(), [](char c) {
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

    const std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);  // user info is not asked for
    }

    std::string_view host = authority;
    std::string_view portText;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return std::nullopt;
            }
            hasPort = true;
            portText = after.substr(1);
        }
    } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        hasPort = true;
        portText = authority.substr(colon + 1);
    }
    if (host.empty() || host.find(' ') != std::string_view::npos) {
        return std::nullopt;
    }
    if (hasPort && !portText.empty()) {  // "host:" means the scheme's port
        const auto port = parsePort(portText);
        if (!port) {
            return std::nullopt;
        }
        url.port = *port;
    }
    url.host = Text(host);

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
