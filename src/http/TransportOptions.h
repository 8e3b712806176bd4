#pragma once

// What the program sets on the libcurl transport of webRequest, apart from each request's parameters.

#include <string>

#include "http/CancelToken.h"

namespace velmora::http {

struct CurlTransportOptions {
    // When set, cancel() on it stops the exchanges made here and makes later ones fail before sending.
    CancelToken* cancel = nullptr;
    // PEM certificates to trust instead of the system store (a private test or portal CA). Peers and
    // host names are verified either way.
    std::string trustedCertificatesPem{};
};

}  // namespace velmora::http
