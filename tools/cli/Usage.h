#pragma once

#include <span>
#include <string>

#include "Command.h"
#include "CommandSpec.h"

namespace velmora::cli {

inline constexpr std::string_view kProgramName = "velmora-cli";

// "usage: velmora-cli NAME OPERANDS [options]"
std::string usageLine(const CommandSpec& spec);
// The usage line, the description and the option table.
std::string commandHelp(const CommandSpec& spec);
// The program's usage, its commands with their summaries, and the environment it reads.
std::string programHelp(std::span<const Command> commands);

}  // namespace velmora::cli
