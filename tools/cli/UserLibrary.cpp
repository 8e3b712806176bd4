#include "UserLibrary.h"

#include "library/OpenLibrary.h"

namespace velmora::cli {

std::unique_ptr<library::Library> openUserLibrary(Console& console) {
    auto opened = library::openLibrary(library::defaultLibraryFile());
    if (!opened.library) {
        console.fail(opened.message);
        return nullptr;
    }
    if (opened.outcome == library::OpenOutcome::MovedAsideCorrupt) {
        console.note(opened.message);
    }
    return std::move(opened.library);
}

}  // namespace velmora::cli
