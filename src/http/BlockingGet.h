#pragma once

// A plain blocking GET for the two small fetches outside the page workers' chain (the start-up list pages
// and the poster, both on a worker thread in the program): no headers of ours, redirects followed within
// http and https, TLS verified, no proxy, a hard time-out, and the session's cancel token.

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::http {

struct BlockingGetOptions {
    std::chrono::milliseconds timeout{5000};  // for the whole request, redirects included
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    bool failOnErrorStatus = false;  // a 4xx/5xx answer counts as a failure
    // Ends the transfer at once when cancelled, and makes no request once it is; none: only the time-out.
    CancelToken* cancel = nullptr;
};

// The body as received (no content decoding); empty optional on any failure.
std::optional<ByteBuffer> blockingGet(const Text& url, const BlockingGetOptions& options);

}  // namespace velmora::http
