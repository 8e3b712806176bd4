#pragma once

// The main window's place between runs: window.toml in the state folder.
//
//   [window]  x, y, width, height   the normal (not maximised) frame, in device-independent pixels
//             maximised             true / false
//
// Only the program reads it; a file that is missing, unreadable or incomplete gives nothing, and the
// window then opens at its own place and size.

#include <optional>
#include <string>

namespace velmora::settings {

struct WindowState {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximised = false;
};

std::optional<WindowState> loadWindowState(const std::string& path);
// The error text on failure (for the log); the old file then stays as it was.
std::optional<std::string> saveWindowState(const std::string& path, const WindowState& state);

}  // namespace velmora::settings
