#pragma once

#include <span>
#include <string>

#include "Console.h"

namespace velmora::cli {

// Picks the command named by the first argument, checks the rest against the options and operands it takes
// and runs it. Returns an ExitCode.
int runProgram(std::span<const std::string> args, Console& console);

}  // namespace velmora::cli
