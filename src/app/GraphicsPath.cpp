/*
 * Detects a GPU from device node names alone, without opening a node.
 */
#include "app/GraphicsPath.h"

#include <filesystem>
#include <system_error>

namespace velmora::app {

bool hardwareOpenGL() {
    std::error_code error;
    if (std::filesystem::exists("/dev/nvidiactl", error)) {
        return true;
    }
    // A missing /dev/dri sets error, so the loop is skipped and the answer is false.
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) {
            return true;
        }
    }
    return false;
}

}  // namespace velmora::app
