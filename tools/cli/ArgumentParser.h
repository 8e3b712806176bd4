#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CommandSpec.h"

namespace velmora::cli {

// A command line checked against its CommandSpec. Values are still in the user's locale.
struct ParsedArguments {
    std::vector<std::string> operands;
    std::map<std::string, std::vector<std::string>, std::less<>> options;  // a flag maps to no values
    bool help = false;
    std::string error;  // empty when the line was well formed

    bool has(std::string_view name) const { return options.find(name) != options.end(); }
    // The option's last value, or the fallback when it was not given.
    std::string value(std::string_view name, std::string_view fallback = {}) const;
    std::vector<std::string> values(std::string_view name) const;
};

// Accepts "--name value", "--name=value", flags, "--" to end the options and "-h"/"--help" anywhere
// before it. A lone "-" is an operand. Never throws; a malformed line comes back with `error` set.
ParsedArguments parseArguments(const CommandSpec& spec, std::span<const std::string> args);

}  // namespace velmora::cli
