/*
 * Builds a path in two steps, first a base directory from a variable or HOME, then the program's
 * folder and a name, asking lookup anew on each call and never touching the disk.
 */
#include "settings/FilePaths.h"

#include <cstdlib>

namespace velmora::settings {

namespace {

std::string baseDirectory(const Lookup& lookup, const char* variable, const char* underHome) {
    const char* value = lookup(variable);
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    // An unset, empty or relative value lands here: with XDG_CACHE_HOME=cache and HOME=/home/u the
    // base is /home/u/.cache.
    const char* home = lookup("HOME");
    if (home == nullptr || home[0] != '/') {
        return {};
    }
    return std::string(home) + underHome;
}

// An empty base stays empty, so callers get no path instead of one directly under the root.
std::string fileIn(const std::string& base, const char* name) {
    return base.empty() ? std::string() : base + "/velmora/" + name;
}

}  // namespace

const char* environmentLookup(const char* name) {
    return std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read at start-up, nothing sets it
}

std::string settingsFilePath(const Lookup& lookup) {
    return fileIn(baseDirectory(lookup, "XDG_CONFIG_HOME", "/.config"), "velmora.toml");
}

std::string windowStateFilePath(const Lookup& lookup) {
    return fileIn(baseDirectory(lookup, "XDG_STATE_HOME", "/.local/state"), "window.toml");
}

std::string posterCacheFolder(const Lookup& lookup) {
    return fileIn(baseDirectory(lookup, "XDG_CACHE_HOME", "/.cache"), "posters");
}

}  // namespace velmora::settings
