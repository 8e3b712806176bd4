/*
 * Turns the argument list into one command run and an exit code. The first argument asks for help
 * or names a command, matched exactly. The remaining arguments are parsed against that command's
 * spec, and its run function is called only if they hold neither a help request nor an error.
 */
#include "Program.h"

#include "Command.h"
#include "ExitCode.h"
#include "Usage.h"

namespace velmora::cli {

namespace {

// An empty message leaves out the first line, which is how a call without any arguments gets just
// the usage hint.
int programUsageError(Console& console, const std::string& message) {
    if (!message.empty()) {
        console.note(std::string(kProgramName) + ": " + message);
    }
    console.note("usage: " + std::string(kProgramName) + " COMMAND [ARGS] [options]");
    console.note("Run '" + std::string(kProgramName) + " --help' for the commands.");
    return kExitUsage;
}

}  // namespace

int runProgram(std::span<const std::string> args, Console& console) {
    const std::vector<Command> commands = allCommands();
    if (args.empty()) {
        return programUsageError(console, "");
    }
    const std::string& name = args.front();
    if (name == "--help" || name == "-h" || name == "help") {
        // Only the word help takes a command name; whatever follows --help or -h is ignored.
        if (name == "help" && args.size() > 1) {
            for (const Command& command : commands) {
                if (command.spec.name == args[1]) {
                    console.writeUtf8(commandHelp(command.spec));
                    return kExitSuccess;
                }
            }
            return programUsageError(console, "unknown command '" + args[1] + "'");
        }
        console.writeUtf8(programHelp(commands));
        return kExitSuccess;
    }
    for (const Command& command : commands) {
        if (command.spec.name != name) {
            continue;
        }
        console.setCommand(command.spec.name);
        // args is not empty here, so subspan(1) is valid even when nothing follows the command
        // name.
        const ParsedArguments parsed = parseArguments(command.spec, args.subspan(1));
        // Tested before the error, so help wins when both are set.
        if (parsed.help) {
            console.writeUtf8(commandHelp(command.spec));
            return kExitSuccess;
        }
        if (!parsed.error.empty()) {
            return console.usageError(command.spec, parsed.error);
        }
        return command.run(command.spec, parsed, console);
    }
    return programUsageError(console, "unknown command '" + name + "'");
}

}  // namespace velmora::cli
