#pragma once

// Finding, making and opening the library file.

#include <filesystem>
#include <memory>
#include <string>

#include "library/Library.h"

namespace velmora::library {

enum class OpenOutcome { Opened, Created, MovedAsideCorrupt, Unavailable };

struct OpenResult {
    std::unique_ptr<Library> library;  // null when Unavailable
    OpenOutcome outcome = OpenOutcome::Unavailable;
    std::string message;  // UTF-8, names the file; for the status line (empty when simply Opened)
};

// $XDG_DATA_HOME/velmora/library.sqlite3; ~/.local/share/velmora/ when the variable is unset or not absolute.
std::filesystem::path defaultLibraryFile();

// Makes the folder and the file on first use, in WAL mode, and brings the schema to the current
// version. A corrupt or foreign file is renamed <file>.corrupt-<UTC time> and a new one made; a folder
// or file that cannot be made or written gives Unavailable with the reason.
OpenResult openLibrary(const std::filesystem::path& file);

}  // namespace velmora::library
