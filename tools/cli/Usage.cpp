/*
 * Builds the help texts as strings and leaves the printing to the caller. commandHelp starts from
 * usageLine and adds the description and an option table, while programHelp lists the commands
 * with their summaries. Both tables measure their widest left cell first and then pass that width
 * to appendRow for each row.
 */
#include "Usage.h"

#include <algorithm>

namespace velmora::cli {

namespace {

// Pads a left column so that the help texts line up.
void appendRow(std::string& out, std::string_view left, std::string_view right, std::size_t width) {
    // The width excludes this two-space indent. A cell as wide as the column or wider still gets
    // one space before the right-hand text.
    out += "  ";
    out += left;
    out.append(width > left.size() ? width - left.size() : 1, ' ');
    out += right;
    out += '\n';
}

}  // namespace

std::string usageLine(const CommandSpec& spec) {
    std::string line = "usage: " + std::string(kProgramName) + " " + std::string(spec.name);
    if (!spec.operands.empty()) {
        line += " " + std::string(spec.operands);
    }
    return line + " [options]";
}

std::string commandHelp(const CommandSpec& spec) {
    std::string out = usageLine(spec) + "\n\n" + std::string(spec.description) + "\n\noptions:\n";
    // The left cells stay in the order of spec.options, so lefts[i] belongs to options[i]; the
    // built-in help row comes last.
    std::vector<std::string> lefts;
    for (const OptionSpec& option : spec.options) {
        std::string left = "--" + std::string(option.name);
        if (!option.valueName.empty()) {
            left += " " + std::string(option.valueName);
        }
        lefts.push_back(std::move(left));
    }
    lefts.emplace_back("-h, --help");
    std::size_t width = 0;
    for (const std::string& left : lefts) {
        // The extra 2 is the gap after the longest cell. With "-h, --help" (10 characters) always
        // present, the width is at least 12.
        width = std::max(width, left.size() + 2);
    }
    for (std::size_t i = 0; i < spec.options.size(); ++i) {
        std::string help(spec.options[i].help);
        if (spec.options[i].repeatable) {
            help += " (may be repeated)";
        }
        appendRow(out, lefts[i], help, width);
    }
    appendRow(out, lefts.back(), "show this help", width);
    return out;
}

std::string programHelp(std::span<const Command> commands) {
    std::string out =
        "usage: " + std::string(kProgramName) +
        " COMMAND [ARGS] [options]\n\n"
        "The Velmora core on the command line: web requests, the page workers, the menu loader,\n"
        "the text routines and the watch history. Text is read and written in the user's "
        "locale.\n\ncommands:\n";
    std::size_t width = 0;
    for (const Command& command : commands) {
        width = std::max(width, command.spec.name.size() + 2);
    }
    for (const Command& command : commands) {
        appendRow(out, command.spec.name, command.spec.summary, width);
    }
    out += "\nRun '" + std::string(kProgramName) +
           " COMMAND --help' for a command's options.\n\n"
           "Exit status: 0 success, 1 the job failed, 2 bad usage.\n";
    return out;
}

}  // namespace velmora::cli
