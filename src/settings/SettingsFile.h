#pragma once

// The settings file, velmora.toml: reading it into Settings, and saving Settings back into it.
//
//   [hosts]      search, main, line0 .. line6   "host" or "host:port"
//   [history]    record                         true / false
//   [playback]   next_episode                   true / false
//                next_episode_countdown         whole seconds, 0 to 60
//
// A bad file never stops the program: a key with an unusable value or an unknown name is skipped (its
// default stays), and the first such problem is reported with its line. A file that could not be read
// whole, or is not valid TOML, is used as if empty and is never written over.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/FilePaths.h"
#include "settings/Settings.h"

namespace velmora::settings {

enum class FileState { Missing, Read, Unreadable, Malformed };

struct FileProblem {
    int line = 0;  // from 1; 0 when it concerns the whole file
    std::string what{};
};

// A key of the file whose value cannot be used: its line, why, and the value as written when it is text
// (the dialog shows it, so that a save leaves what the user wrote alone).
struct RefusedValue {
    int line = 0;
    std::string why{};
    std::optional<std::string> text{};
};

struct LoadedSettings {
    std::string path{};
    FileState state = FileState::Missing;
    Settings values{};                        // the defaults, with every usable key of the file
    std::array<Source, kKeyCount> sources{};  // Default or File
    std::array<std::optional<RefusedValue>, kKeyCount> refused{};
    std::optional<FileProblem> firstProblem{};
};

LoadedSettings loadSettings(const std::string& path);
// The same for a file's text already read (path only names it in the problems); reads and writes nothing.
LoadedSettings settingsFromText(const std::string& text, const std::string& path);

// Whether saving may replace the file: it did not exist, or was read whole and parsed.
bool maySave(FileState state);

// One key given a new value.
struct Change {
    int key = 0;
    Value value{};
};
using Changes = std::vector<Change>;
// Every key of values, in key order.
Changes everyKey(const Settings& values);

// Writes the changed keys into the file as it is now on disk, keeping whatever else it holds (the other
// keys and tables, as written by hand; comments are not kept), through a temporary file and a rename.
// Refuses a file that cannot be read whole or parsed now, and values with a problem. The error text
// (Chinese, for the dialog) on failure.
std::optional<std::string> saveChanges(const std::string& path, const Changes& changes);
// Writes [portals] (order and disabled) the same way.
std::optional<std::string> savePortals(const std::string& path, const PortalChoice& choice);
// saveChanges with every key of values.
std::optional<std::string> saveSettings(const std::string& path, const Settings& values);

// The values in effect: the file's, then each host the environment sets to a usable value.
struct EffectiveSettings {
    Settings values{};
    std::array<Source, kKeyCount> sources{};
};
// The one place where the environment goes over the file; fileSources may be empty (all Default).
EffectiveSettings withEnvironment(const Settings& fileValues,
                                  const std::array<Source, kKeyCount>& fileSources, const Lookup& lookup);
EffectiveSettings withEnvironment(const LoadedSettings& loaded, const Lookup& lookup);
// The file at its XDG place read, then the environment over it: what velmora-cli works with.
EffectiveSettings effectiveSettings(const Lookup& lookup);

// One line for the status line about a file with a problem: the file, the line and what is wrong;
// empty for a file without one.
std::string describeProblem(const LoadedSettings& loaded);

}  // namespace velmora::settings
