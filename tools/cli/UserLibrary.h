#pragma once

#include <memory>

#include "Console.h"
#include "library/Library.h"

namespace velmora::cli {

// The user's watch library for a command. nullptr after telling why on stderr; a damaged file that was
// moved aside for a new one is told too.
std::unique_ptr<library::Library> openUserLibrary(Console& console);

}  // namespace velmora::cli
