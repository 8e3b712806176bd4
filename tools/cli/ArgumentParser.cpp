/*
 * Sorts a command's arguments into operands and options and checks them against its CommandSpec.
 * The walk goes on after a mistake so that a later help request can still override it, but only
 * the first mistake is kept as the error. The operand count is judged after the walk, and only if
 * nothing else was wrong.
 */
#include "ArgumentParser.h"

namespace velmora::cli {

namespace {

const OptionSpec* findOption(const CommandSpec& spec, std::string_view name) {
    for (const OptionSpec& option : spec.options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Called only when the count is out of range. With a minimum and maximum of one, too few can only
// mean none, so the count is left out: "expects URL".
std::string operandError(const CommandSpec& spec, std::size_t given) {
    if (given < spec.minOperands) {
        return spec.minOperands == 1 && spec.maxOperands == 1
                   ? "expects " + std::string(spec.operands)
                   : "expects " + std::string(spec.operands) + " (" + std::to_string(given) + " given)";
    }
    if (spec.maxOperands == 0) {
        return "takes no operands";
    }
    return "too many operands (" + std::to_string(given) + " given; expects " + std::string(spec.operands) +
           ")";
}

}  // namespace

std::string ParsedArguments::value(std::string_view name, std::string_view fallback) const {
    auto it = options.find(name);
    // The list is empty for a flag, and for an option whose value was missing, so both give the
    // fallback.
    if (it == options.end() || it->second.empty()) {
        return std::string(fallback);
    }
    return it->second.back();
}

std::vector<std::string> ParsedArguments::values(std::string_view name) const {
    auto it = options.find(name);
    return it == options.end() ? std::vector<std::string>{} : it->second;
}

ParsedArguments parseArguments(const CommandSpec& spec, std::span<const std::string> args) {
    ParsedArguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            parsed.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // Help wins over every other mistake on the line: the user is asking how to write it.
            parsed.help = true;
            parsed.error.clear();
            return parsed;
        }
        if (!arg.starts_with("--")) {
            if (parsed.error.empty()) {
                parsed.error = "unknown option " + arg;
            }
            continue;
        }
        std::string_view body = std::string_view(arg).substr(2);
        // Without '=' find returns npos and substr takes the whole body. "--body=a=b" splits at
        // the first '=', and "--body=" still counts as having a value, an empty one.
        std::string_view name = body.substr(0, body.find('='));
        const bool inlineValue = name.size() < body.size();
        const OptionSpec* option = findOption(spec, name);
        if (option == nullptr) {
            if (parsed.error.empty()) {
                parsed.error = "unknown option --" + std::string(name);
            }
            continue;
        }
        // Has to run before the map lookup below, which creates the entry and would make a first
        // use look like a repeat.
        if (parsed.has(name) && !option->repeatable && parsed.error.empty()) {
            parsed.error = "--" + std::string(name) + " given more than once";
        }
        std::vector<std::string>& values = parsed.options[std::string(name)];
        if (option->valueName.empty()) {
            if (inlineValue && parsed.error.empty()) {
                parsed.error = "--" + std::string(name) + " takes no value";
            }
            continue;
        }
        if (inlineValue) {
            values.emplace_back(body.substr(name.size() + 1));
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like: "--body --help" makes "--help" the
            // body and asks for no help.
            values.push_back(args[++i]);
        } else if (parsed.error.empty()) {
            parsed.error =
                "--" + std::string(name) + " needs a value (" + std::string(option->valueName) + ")";
        }
    }
    if (parsed.error.empty() &&
        (parsed.operands.size() < spec.minOperands || parsed.operands.size() > spec.maxOperands)) {
        parsed.error = operandError(spec, parsed.operands.size());
    }
    return parsed;
}

}  // namespace velmora::cli
