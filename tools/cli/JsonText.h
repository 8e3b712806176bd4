#pragma once

#include <string>
#include <string_view>

namespace velmora::cli {

// A JSON string literal with its quotes. The bytes are taken as they are (the locale's encoding, UTF-8 in
// practice); quotes, backslashes and control characters are escaped.
std::string jsonString(std::string_view text);

}  // namespace velmora::cli
