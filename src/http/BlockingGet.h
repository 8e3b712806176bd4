#pragma once

// A plain blocking GET for the two small fetches of the app's UI thread (start-up list pages, poster):
// no headers of ours, redirects followed within http and https, TLS verified, no proxy, a hard time-out.

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>

#include "text/Text.h"

namespace velmora::http {

struct BlockingGetOptions {
    std::chrono::milliseconds timeout{5000};  // for the whole request, redirects included
    std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
    bool failOnErrorStatus = false;  // a 4xx/5xx answer counts as a failure
};

// The body as received (no content decoding); empty optional on any failure.
std::optional<ByteBuffer> blockingGet(const Text& url, const BlockingGetOptions& options);

}  // namespace velmora::http
