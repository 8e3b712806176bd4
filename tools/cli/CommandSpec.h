#pragma once

// What a command accepts: the parser checks a command line against it and the help text is made from it,
// so the two cannot drift apart.

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmora::cli {

struct OptionSpec {
    std::string_view name;       // without the leading "--"
    std::string_view valueName;  // empty for a flag; otherwise the option takes one value
    std::string_view help;
    bool repeatable = false;
};

struct CommandSpec {
    std::string_view name;
    std::string_view operands;  // as shown in the usage line, e.g. "LEFT RIGHT"
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    std::string_view summary;      // one line, for the command list
    std::string_view description;  // a few lines, for the command's own help
    std::vector<OptionSpec> options;
};

}  // namespace velmora::cli
