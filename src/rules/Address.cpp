#include "rules/Address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace velmora::rules {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string out(value);
    curl_free(value);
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
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        return {lower(hostPort), ""};
    }
    return {lower(hostPort.substr(0, colon)), hostPort.substr(colon + 1)};
}

// Spaces, control bytes and bytes beyond ASCII as %XX, as a browser sends them.
std::string escapedBytes(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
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

}  // namespace

std::optional<std::string> resolveAddress(const std::string& base, const std::string& ref) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, escapedBytes(ref).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    return part(url.get(), CURLUPART_URL);
}

std::string refusalFor(const std::string& address, const std::map<std::string, std::string>& hosts) {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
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
