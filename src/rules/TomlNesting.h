#pragma once

// toml++ parses nested tables, arrays and dotted keys recursively, so a file nested deep enough
// overflows the stack before the parser can report anything. This scan bounds the nesting first.

#include <optional>
#include <string_view>

namespace velmora::rules {

struct NestingProblem {
    int line = 1;
    int column = 1;
    int depth = 0;
};

// The first place where brackets, braces or the parts of one dotted key nest deeper than limit, outside
// strings and comments; nullopt when none does. Linear in the text, no recursion.
std::optional<NestingProblem> tooDeeplyNested(std::string_view toml, int limit);

}  // namespace velmora::rules
