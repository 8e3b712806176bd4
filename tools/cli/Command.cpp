#include "Command.h"

namespace velmora::cli {

std::vector<Command> allCommands() {
    return {encodeCommand(), betweenCommand(), allCommand()};
}

}  // namespace velmora::cli
