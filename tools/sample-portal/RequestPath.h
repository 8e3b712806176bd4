#pragma once

// Reading the parts of a request path, as both sample portals route them.

#include <string_view>

namespace velmora::portal {

// True when path is prefix + middle + suffix; middle receives the part between.
bool splitPath(std::string_view path, std::string_view prefix, std::string_view suffix,
               std::string_view& middle);

// A whole decimal number in [1, limit]; 0 otherwise.
int partNumber(std::string_view text, int limit);

}  // namespace velmora::portal
