/*
 * Parses a whole text as an int with from_chars and accepts it only within the given bounds.
 */
#include "WholeNumber.h"

#include <charconv>

namespace velmora::cli {

std::optional<int> parseWholeNumber(std::string_view text, int min, int max) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftovers fail: "12a" stops before the end.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace velmora::cli
