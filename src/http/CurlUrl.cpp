#include "http/CurlUrl.h"

#include <algorithm>
#include <string_view>

#include "base/AsciiText.h"
#include "base/HostPort.h"
#include "http/CurlLibrary.h"
#include "text/CodePage.h"

namespace velmora::http {

using base::startsWithIgnoreCase;

namespace {

bool isAscii(const Text& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What the platform does with a request target it is handed: GBK becomes UTF-8, and spaces and
// non-ASCII bytes are percent-escaped.
std::string escapedTarget(const Text& objectName) {
    const std::string utf8 = isAscii(objectName) ? objectName : text::gbkToUtf8(objectName);
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // "%" is not escaped, so escapes already in the target survive: "/a%20b c" becomes
        // "/a%20b%20c".
        if (b >= 0x80 || b == ' ') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string urlHost(const Text& host) {
    const std::string name = isAscii(host) ? host : text::gbkToUtf8(host);
    // A colon here can only belong to an IPv6 address, so host must come without port or brackets:
    // "::1" gives "[::1]".
    return name.find(':') != std::string::npos ? "[" + name + "]" : name;
}

}  // namespace

std::optional<std::string> curlProxyUrl(std::string_view name) {
    if (startsWithIgnoreCase(name, "http=")) {
        name.remove_prefix(5);
    }
    if (name.find("://") != std::string_view::npos) {
        if (!startsWithIgnoreCase(name, "http://")) {
            return std::nullopt;
        }
        name.remove_prefix(7);
    }
    while (!name.empty() && name.back() == '/') {
        name.remove_suffix(1);
    }
    if (name.empty() || name.find_first_of("/?#@ ") != std::string_view::npos) {
        return std::nullopt;
    }
    std::string url = "http://" + std::string(name);
    const auto parts = base::splitHostAndPort(name);
    if (parts && !parts->hasPort) {
        url += ":80";
    }
    return url;
}

std::string requestUrl(bool secure, const Text& host, std::uint16_t port, const Text& objectName) {
    return std::string(secure ? "https://" : "http://") + urlHost(host) + ":" + std::to_string(port) +
           escapedTarget(objectName);
}

bool curlParsesUrl(const std::string& url) {
    CURLU* parsed = curl().url();
    if (parsed == nullptr) {
        return false;
    }
    const bool ok = curl().url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) == CURLUE_OK;
    curl().url_cleanup(parsed);
    return ok;
}

}  // namespace velmora::http
