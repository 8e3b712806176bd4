#pragma once

// A cheap scan of a TOML text for keys and values nested too deep, run before toml++ sees the text:
// toml++ recurses once per part of a dotted key (and per table of a header), and the tables it builds
// are destroyed recursively, so a 40,000-part key costs that many stack frames. Our files nest two
// levels; anything past kMaxNesting is not one of ours.

#include <optional>
#include <string_view>

namespace velmora::settings {

inline constexpr int kMaxNesting = 64;

// The line (from 1) where the parts of a key, table header brackets, inline tables and arrays, counted
// together, first nest deeper than limit; nullopt when they never do. Strings and comments are skipped;
// text that is not valid TOML is left to the parser.
std::optional<int> lineNestedTooDeep(std::string_view text, int limit = kMaxNesting);

}  // namespace velmora::settings
