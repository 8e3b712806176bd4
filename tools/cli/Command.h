#pragma once

#include <vector>

#include "ArgumentParser.h"
#include "CommandSpec.h"

namespace velmora::cli {

class Console;

struct Command {
    CommandSpec spec;
    // Runs with a well-formed command line and returns an ExitCode.
    int (*run)(const CommandSpec& spec, const ParsedArguments& args, Console& console);
};

// Every command, in the order the help lists them.
std::vector<Command> allCommands();

Command fetchCommand();
Command scrapeCommand();
Command menuCommand();
Command searchCommand();
Command encodeCommand();
Command betweenCommand();
Command allCommand();
Command decodeCommand();
Command configCommand();
Command historyCommand();
Command ruleCommand();
Command followCommand();

}  // namespace velmora::cli
