#pragma once

#include <cstdint>
#include <string>

namespace velmora::base {

// Unix seconds as UTC text in a strftime format, e.g. "%Y-%m-%dT%H:%M:%SZ" for ISO 8601.
std::string formatUtc(std::int64_t unixSeconds, const char* format);

// The current time in Unix seconds.
std::int64_t unixNow();

}  // namespace velmora::base
