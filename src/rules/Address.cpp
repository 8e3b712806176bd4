/*
 * Turns links into absolute addresses and decides whether an address may be requested.
 * resolveAddress splits base and reference into optional parts, merges them by the RFC 3986 rules
 * and joins the result, using only string work. refusalFor has curl parse the address and compares
 * its host and port with the declared ones. The two do not call each other: resolving an address
 * says nothing about whether it may be requested.
 */
#include "rules/Address.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>

#include "http/CurlLibrary.h"

namespace velmora::rules {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { http::curl().url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Copies one part of a parsed URL into a std::string. curl allocates the value, so it must go back
// through curl's own free. A part the URL lacks makes url_get fail and gives nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* value = nullptr;
    if (http::curl().url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string out(value);
    http::curl().free(value);
    return out;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "host[:port]" split; a bracketed IPv6 host keeps its brackets.
std::pair<std::string, std::string> splitHost(const std::string& hostPort) {
    const std::size_t bracket = hostPort.rfind(']');
    const std::size_t colon = hostPort.rfind(':');
    // The last colon starts a port only if it comes after the bracket. "[::1]:8080" gives "[::1]"
    // and "8080", while "[::1]" has its last colon inside the brackets and gives an empty port.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        return {lower(hostPort), ""};
    }
    return {lower(hostPort.substr(0, colon)), hostPort.substr(colon + 1)};
}

}  // namespace

std::string escapedBytes(const std::string& text) {
    static constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A "%" passes through unchanged, so text that is already escaped is not escaped twice.
        // "é" in UTF-8 becomes "%C3%A9", and a space becomes "%20".
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// An absent part differs from an empty one: "a?" has an empty query, "a" has none. resolveAddress
// needs this to know when to inherit from the base and when to write the "?" or "#" back.
struct UriParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// RFC 3986 appendix B, without the regular expression.
UriParts splitUri(std::string_view uri) {
    UriParts parts;
    const std::size_t colon = uri.find(':');
    // The text before the first colon is a scheme only if it starts with a letter and holds
    // nothing but scheme characters. In "a/b:c" the slash rules that out, and the whole text is a
    // path.
    if (colon != std::string_view::npos && colon > 0 &&
        std::isalpha(static_cast<unsigned char>(uri[0])) != 0 &&
        std::all_of(uri.begin(), uri.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
        })) {
        parts.scheme = std::string(uri.substr(0, colon));
        uri.remove_prefix(colon + 1);
    }
    // The fragment is cut off first because it may contain "?", and the query before the authority
    // because it may contain "/". "/a#b?c" thus has the fragment "b?c" and no query.
    if (const std::size_t hash = uri.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(uri.substr(hash + 1));
        uri = uri.substr(0, hash);
    }
    if (const std::size_t question = uri.find('?'); question != std::string_view::npos) {
        parts.query = std::string(uri.substr(question + 1));
        uri = uri.substr(0, question);
    }
    if (uri.starts_with("//")) {
        // The search starts after the two slashes. "//host/x" gives the authority "host" and the
        // path "/x"; "//host" leaves an empty path.
        const std::size_t slash = uri.find('/', 2);
        parts.authority =
            std::string(uri.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2));
        uri = slash == std::string_view::npos ? std::string_view() : uri.substr(slash);
    }
    parts.path = std::string(uri);
    return parts;
}

// RFC 3986 5.2.4.
std::string withoutDotSegments(std::string_view path) {
    std::string out;
    while (!path.empty()) {
        if (path.starts_with("../")) {
            path.remove_prefix(3);
        } else if (path.starts_with("./") || path.starts_with("/./")) {
            path.remove_prefix(2);
        } else if (path == "/.") {
            path = "/";
        } else if (path.starts_with("/../") || path == "/..") {
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const std::size_t last = out.rfind('/');
            // A ".." with nothing left to remove empties out, so a path cannot climb above the
            // root: "/../x" becomes "/x".
            out.erase(last == std::string::npos ? 0 : last);
        } else if (path == "." || path == "..") {
            path = {};
        } else {
            const std::size_t next = path.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? path.size() : next;
            out.append(path.substr(0, length));
            path.remove_prefix(length);
        }
    }
    return out;
}

}  // namespace

// Resolved by hand (RFC 3986 5.2): a results page resolves thousands of links, and curl's URL parser
// costs several microseconds for each.
std::optional<std::string> resolveAddress(const std::string& base, const std::string& ref) {
    const UriParts b = splitUri(base);
    // Without a scheme in the base there is nothing to complete a relative reference with, so
    // nullopt is returned even for an absolute ref.
    if (!b.scheme) {
        return std::nullopt;
    }
    // The reference is escaped before splitting. The delimiters are printable ASCII and pass
    // unchanged, so the split falls in the same places.
    const UriParts r = splitUri(escapedBytes(ref));
    UriParts t;
    if (r.scheme) {
        t = r;
        t.path = withoutDotSegments(r.path);
    } else {
        t.scheme = b.scheme;
        if (r.authority) {
            t.authority = r.authority;
            t.path = withoutDotSegments(r.path);
            t.query = r.query;
        } else {
            t.authority = b.authority;
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                if (r.path.front() == '/') {
                    t.path = withoutDotSegments(r.path);
                } else if (b.authority && b.path.empty()) {
                    t.path = withoutDotSegments("/" + r.path);
                } else {
                    // The base's last segment gives way to the reference. Base path "/a/b" and
                    // "../c" merge to "/a/../c", which becomes "/c".
                    const std::size_t slash = b.path.rfind('/');
                    t.path = withoutDotSegments(
                        (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) + r.path);
                }
                t.query = r.query;
            }
        }
    }
    // The fragment comes from the reference alone; the base's is never inherited.
    t.fragment = r.fragment;
    std::string out = *t.scheme + ":";
    if (t.authority) {
        out += "//" + *t.authority;
    }
    out += t.path;
    if (t.query) {
        out += "?" + *t.query;
    }
    if (t.fragment) {
        out += "#" + *t.fragment;
    }
    return out;
}

std::string refusalFor(const std::string& address, const std::map<std::string, std::string>& hosts) {
    UrlHandle url(http::curl().url());
    // CURLU_NON_SUPPORT_SCHEME lets curl parse schemes it cannot fetch, so that such an address
    // gets the more exact scheme message below.
    if (!url || http::curl().url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK) {
        return "not an address: " + address;
    }
    const std::string scheme = lower(part(url.get(), CURLUPART_SCHEME).value_or(""));
    if (scheme != "http" && scheme != "https") {
        return "a rule reaches only http and https, not " + scheme + ":";
    }
    if (part(url.get(), CURLUPART_USER)) {
        return "a rule's addresses carry no user name";
    }
    const std::string host = lower(part(url.get(), CURLUPART_HOST).value_or(""));
    const std::string port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
    const std::string defaultPort = scheme == "https" ? "443" : "80";
    for (const auto& [name, declared] : hosts) {
        const auto [declaredHost, declaredPort] = splitHost(declared);
        if (declaredHost == host && (declaredPort.empty() ? port == defaultPort : declaredPort == port)) {
            return {};
        }
    }
    return "host " + host + ":" + port + " is not declared in [hosts]";
}

}  // namespace velmora::rules
