// config: the settings in effect, each key with its value and where the value came from.

#include <string>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "settings/SettingsFile.h"
#include "text/CodePage.h"

namespace velmora::cli {

namespace {

int runConfig(const CommandSpec& /*spec*/, const ParsedArguments& args, Console& console) {
    const settings::LoadedSettings loaded =
        settings::loadSettings(settings::settingsFilePath(settings::environmentLookup));
    const settings::EffectiveSettings effective =
        settings::withEnvironment(loaded, settings::environmentLookup);

    std::string out;
    if (args.has("json")) {
        out = "{\n  \"file\": " + jsonString(loaded.path) + ",\n  \"keys\": [";
        for (int key = 0; key < settings::kKeyCount; ++key) {
            const settings::Value value = settings::valueOf(effective.values, key);
            const std::string text = settings::valueText(value);
            out += std::string(key == 0 ? "\n" : ",\n") +
                   "    {\"key\": " + jsonString(settings::keyPath(key)) + ", \"value\": " +
                   (std::holds_alternative<std::string>(value) ? jsonString(std::get<std::string>(value))
                                                               : text) +
                   ", \"source\": " +
                   jsonString(settings::sourceName(effective.sources.at(static_cast<std::size_t>(key)))) +
                   "}";
        }
        out += "\n  ]\n}\n";
    } else {
        out = "# " +
              (loaded.path.empty()
                   ? std::string("(no settings folder: neither XDG_CONFIG_HOME nor HOME is set)")
                   : loaded.path) +
              "\n";
        for (int key = 0; key < settings::kKeyCount; ++key) {
            const settings::Source source = effective.sources.at(static_cast<std::size_t>(key));
            out += settings::keyPath(key) + " = " +
                   settings::valueText(settings::valueOf(effective.values, key)) + "  # " +
                   std::string(settings::sourceName(source));
            if (source == settings::Source::Environment) {
                out += " (" + hosts::hostVariableName(key) + ")";
            }
            out += "\n";
        }
    }
    console.writeUtf8(out);
    if (const std::string problem = settings::describeProblem(loaded); !problem.empty()) {
        console.noteText(text::utf8ToGbk("velmora-cli config: " + problem));
    }
    return kExitSuccess;
}

}  // namespace

Command configCommand() {
    return {
        {
            .name = "config",
            .operands = "",
            .minOperands = 0,
            .maxOperands = 0,
            .summary = "print the settings in effect and where each comes from",
            .description =
                "Reads the settings file ($XDG_CONFIG_HOME/velmora/velmora.toml, ~/.config/velmora/ when\n"
                "unset) and the VELMORA_*_HOST variables as the program does, and prints every key with\n"
                "the value in effect and its source: default, file or environment. A problem in the file\n"
                "(its line and what is wrong) goes to stderr; the exit code stays 0.",
            .options = {{"json", "", R"(print {"file": ..., "keys": [{"key", "value", "source"}, ...]})"}},
        },
        runConfig,
    };
}

}  // namespace velmora::cli
