#pragma once

// toml++ parses nested tables, arrays and the parts of a dotted key recursively, and destroys the
// tables it built recursively, so a file nested deep enough overflows the stack before the parser can
// report anything. This scan, run before toml++ sees the text, bounds the nesting first.

#include <optional>
#include <string_view>

namespace velmora::base {

// Where the nesting first went past the limit; line and column (in bytes) count from 1.
struct TomlNestingProblem {
    int line = 1;
    int column = 1;
};

// The first place where the parts of a key, table header brackets, inline tables and arrays, counted
// together, nest deeper than limit; nullopt when they never do. Strings and comments are skipped; text
// that is not valid TOML is left to the parser. Linear in the text, no recursion.
std::optional<TomlNestingProblem> tomlNestedTooDeep(std::string_view text, int limit);

}  // namespace velmora::base
