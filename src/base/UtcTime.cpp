/*
 * Converts between clock, Unix seconds and UTC text without the local time zone.
 */
#include "base/UtcTime.h"

#include <array>
#include <chrono>
#include <ctime>

namespace velmora::base {

std::string formatUtc(std::int64_t unixSeconds, const char* format) {
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    // gmtime_r fills the caller's own struct, so threads do not share a result. It fails when the
    // year does not fit, which gives an empty text.
    if (gmtime_r(&time, &utc) == nullptr) {
        return {};
    }
    std::array<char, 64> text{};
    // strftime returns 0 when the text and its terminator exceed the 64 bytes, and the result is
    // then empty.
    const std::size_t length = std::strftime(text.data(), text.size(), format, &utc);
    return {text.data(), length};
}

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace velmora::base
