#include "Command.h"

namespace velmora::cli {

std::vector<Command> allCommands() {
    return {fetchCommand(),  scrapeCommand(),  menuCommand(), searchCommand(),
            encodeCommand(), betweenCommand(), allCommand(),  decodeCommand(),
            configCommand(), historyCommand(), ruleCommand(), followCommand()};
}

}  // namespace velmora::cli
