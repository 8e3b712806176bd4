/*
 * Loads and saves the window's place as one TOML table, all or nothing, so stored and default
 * values never mix. Loading goes through the whole-file read, the nesting scan and the parser in
 * that order, and every failure except a missing file is logged here.
 */
#include "settings/WindowState.h"

#include <sstream>

#include <toml++/toml.h>

#include "base/Log.h"
#include "base/TomlNesting.h"
#include "settings/WholeFile.h"

namespace velmora::settings {

std::optional<WindowState> loadWindowState(const std::string& path) {
    const FileText file = readWholeFile(path);
    if (file.status != FileStatus::Read) {
        if (file.status == FileStatus::Unreadable) {
            base::logWarning(base::LogArea::Settings, path + ": cannot be read: " + file.error);
        }
        // A missing file gets here with no warning, since nothing may have been saved yet.
        return std::nullopt;
    }
    // Has to come before the parse: running out of stack is not an exception, so the catch below
    // could not turn it into an empty result.
    if (const auto deep = base::tomlNestedTooDeep(file.text, kMaxNesting)) {
        base::logWarning(base::LogArea::Settings, path + ":" + std::to_string(deep->line) +
                                                      ": nested too deep; the window opens at its own place");
        return std::nullopt;
    }
    try {
        const toml::table root = toml::parse(file.text, path);
        const auto window = root["window"];
        // Without a window table these lookups come out empty instead of failing, so the one check
        // below covers that too.
        const auto x = window["x"].value<int>();
        const auto y = window["y"].value<int>();
        const auto width = window["width"].value<int>();
        const auto height = window["height"].value<int>();
        const auto maximised = window["maximised"].value<bool>();
        // Here !maximised means the key is absent; a stored false passes. Positions may be
        // negative, sizes not: x = -1200 with width = 800 is accepted, width = 0 is refused.
        if (!x || !y || !width || !height || !maximised || *width <= 0 || *height <= 0) {
            base::logWarning(base::LogArea::Settings,
                             path + ": incomplete; the window opens at its own place");
            return std::nullopt;
        }
        return WindowState{*x, *y, *width, *height, *maximised};
    } catch (const toml::parse_error& error) {
        base::logWarning(base::LogArea::Settings,
                         path + ":" + std::to_string(error.source().begin.line) +
                             ": not valid TOML: " + std::string(error.description()));
        return std::nullopt;
    }
}

std::optional<std::string> saveWindowState(const std::string& path, const WindowState& state) {
    // Built from state alone, so anything else the old file held is dropped.
    const toml::table root{{"window", toml::table{{"x", state.x},
                                                  {"y", state.y},
                                                  {"width", state.width},
                                                  {"height", state.height},
                                                  {"maximised", state.maximised}}}};
    std::ostringstream out;
    out << root << '\n';
    auto error = replaceFile(path, out.str());
    if (error) {
        base::logWarning(base::LogArea::Settings, path + ": not saved: " + *error);
    }
    return error;
}

}  // namespace velmora::settings
