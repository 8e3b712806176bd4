#include "Command.h"

namespace velmora::cli {

std::vector<Command> allCommands() {
    return {fetchCommand(),  scrapeCommand(),  menuCommand(),   searchCommand(),
            encodeCommand(), betweenCommand(), allCommand(),    decodeCommand(),
            configCommand(), historyCommand(), followCommand(), ruleCommand()};
}

}  // namespace velmora::cli
