#pragma once

// Where Velmora keeps its files, after the XDG base directories: the settings in
// $XDG_CONFIG_HOME/velmora/ (~/.config/velmora/ when unset), the window state in
// $XDG_STATE_HOME/velmora/ (~/.local/state/velmora/). A variable holding a relative path is ignored,
// as the XDG rules ask. Empty when neither the variable nor HOME is set.

#include <functional>
#include <string>

namespace velmora::settings {

// The environment, or a stand-in for it in tests (nullptr: not set).
using Lookup = std::function<const char*(const char* name)>;
const char* environmentLookup(const char* name);

std::string settingsFilePath(const Lookup& lookup);     // .../velmora/velmora.toml
std::string windowStateFilePath(const Lookup& lookup);  // .../velmora/window.toml
// $XDG_CACHE_HOME/velmora/posters (~/.cache/velmora/posters when unset).
std::string posterCacheFolder(const Lookup& lookup);

}  // namespace velmora::settings
