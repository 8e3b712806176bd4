/*
 * Cuts the variable middle out of a request path and reads numbers from it, reporting a mismatch
 * as false or 0.
 */
#include "sample-portal/RequestPath.h"

#include <charconv>

namespace velmora::portal {

bool splitPath(std::string_view path, std::string_view prefix, std::string_view suffix,
               std::string_view& middle) {
    // The size test stops prefix and suffix from overlapping: "/a/b" has 4 characters, too few for
    // "/a/" plus "/b".
    if (path.size() < prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix)) {
        return false;
    }
    middle = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    return true;
}

int partNumber(std::string_view text, int limit) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > limit) {
        return 0;
    }
    return value;
}

}  // namespace velmora::portal
