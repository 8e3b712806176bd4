#pragma once

// Plain GETs against the sample portal for the tests: status and raw body bytes.

#include <cstdlib>
#include <string>

#include "http/CurlTransport.h"
#include "http/WebRequest.h"
#include "text/Text.h"

namespace velmora::scrape::testing {

struct Fetched {
    int status = 0;
    std::string body;  // the bytes as served
};

// trustedPem: the certificate to trust for an https address.
inline Fetched get(const Text& address, const std::string& trustedPem = {}) {
    Text message;
    ByteBuffer bytes;
    http::WebRequest request{.address = address, .message = &message, .responseBytes = &bytes};
    if (trustedPem.empty()) {
        http::webRequest(request);
    } else {
        http::CurlTransport transport({.trustedCertificatesPem = trustedPem});
        http::webRequest(request, transport);
    }
    return {std::atoi(message.c_str()), std::string(bytes.begin(), bytes.end())};
}

}  // namespace velmora::scrape::testing
