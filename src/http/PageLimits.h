#pragma once

// The bounds of the program's page downloads (the README lists them with the poster's).

#include <chrono>
#include <cstddef>

namespace velmora::http {

// A title page or a start-up list page longer than this is no portal page: the download stops there and
// fails instead of filling memory. Portal pages are a few hundred kilobytes.
inline constexpr std::size_t kMaxPageBytes = std::size_t{32} * 1024 * 1024;

// A worker's page request as a whole, however the server paces it (a trickling body, headers one line at
// a time, endless interim answers); the per-step time-out bounds each silence only.
inline constexpr std::chrono::seconds kWorkerPageDeadline{60};

}  // namespace velmora::http
