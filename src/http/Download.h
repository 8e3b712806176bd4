#pragma once

// The poster download of the UI thread: one blocking GET whose body bytes go straight into the picture.

#include <chrono>
#include <cstddef>

#include "text/Text.h"

namespace velmora::http {

// A slow image server costs the UI at most this long.
inline constexpr std::chrono::seconds kDownloadTimeout{5};
// A poster larger than this is not a poster; the download fails instead of filling memory.
inline constexpr std::size_t kDownloadMaxBytes = std::size_t{32} * 1024 * 1024;

// The body of an http:// or https:// address (scheme in any letter case); empty for any other address
// (no request is made), for an error status, a time-out or any other failure.
ByteBuffer download(const Text& address);

}  // namespace velmora::http
