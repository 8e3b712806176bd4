#pragma once

// The poster download: one blocking GET whose body bytes go straight into the picture. The session runs
// it on the worker thread of its search, before that search's page-worker chain.

#include <chrono>
#include <cstddef>

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::http {

// A slow image server holds the search's rows back at most this long.
inline constexpr std::chrono::seconds kDownloadTimeout{5};
// A poster larger than this is not a poster; the download fails instead of filling memory.
inline constexpr std::size_t kDownloadMaxBytes = std::size_t{32} * 1024 * 1024;

// The body of an http:// or https:// address (scheme in any letter case); empty for any other address
// (no request is made), for an error status, a time-out, a cancel through cancel or any other failure.
ByteBuffer download(const Text& address, CancelToken* cancel = nullptr);

}  // namespace velmora::http
