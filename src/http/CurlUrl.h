#pragma once

// The addresses webRequest hands to libcurl, made from the parts it cracked: what the platform's HTTP
// service would put on the wire for the same parts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace velmora::http {

// "http=host:port", "host:port" or "http://host:port" as curl's proxy URL "http://host:port"; a
// missing port is 80, as for the platform's named proxies. Any other scheme, a path, a query, user info
// or a space is refused: only plain HTTP proxies are supported.
std::optional<std::string> curlProxyUrl(std::string_view name);

// "http[s]://host:port" and the request target: a GBK host or target becomes UTF-8, an IPv6 host gets
// its brackets, and spaces and non-ASCII bytes of the target are percent-escaped.
std::string requestUrl(bool secure, const Text& host, std::uint16_t port, const Text& objectName);

// Whether curl's URL parser takes url (paths as they are).
bool curlParsesUrl(const std::string& url);

}  // namespace velmora::http
