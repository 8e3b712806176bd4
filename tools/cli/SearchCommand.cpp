// search: the loader view's address for a title.

#include <optional>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "hosts/HostConfig.h"
#include "settings/SettingsFile.h"

namespace velmora::cli {

namespace {

int runSearch(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    const std::optional<Text> title = console.argument(spec, "TITLE", args.operands.front());
    if (!title) {
        return kExitUsage;
    }
    console.writeText(
        hosts::searchAddress(settings::effectiveSettings(settings::environmentLookup).values.hosts, *title) +
        "\n");
    return kExitSuccess;
}

}  // namespace

// Exactly one operand is required, which is what lets runSearch call operands.front() without a
// check. A title with spaces therefore has to be quoted in the shell.
Command searchCommand() {
    return {
        {
            .name = "search",
            .operands = "TITLE",
            .minOperands = 1,
            .maxOperands = 1,
            .summary = "print the search address the program loads for TITLE",
            .description =
                "Prints the search address the program points its loader view at for TITLE: the search\n"
                "host (hosts.search, see config; default: the sample portal on 127.0.0.1), path /index.php,\n"
                "and the key kw with every byte of the title's UTF-8 form percent-encoded.",
            .options = {},
        },
        runSearch,
    };
}

}  // namespace velmora::cli
