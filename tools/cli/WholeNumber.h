#pragma once

#include <optional>
#include <string_view>

namespace velmora::cli {

// A decimal number in [min, max] written with nothing else around it; nullopt otherwise.
std::optional<int> parseWholeNumber(std::string_view text, int min, int max);

}  // namespace velmora::cli
