#pragma once

// Page markers hold quotes, tabs and line breaks ("</span>\r"), which are awkward to type on a command
// line; the marker arguments of `between` and `all` take the same C-style escapes the markers are
// usually written in.

#include <string>
#include <string_view>

namespace velmora::cli {

struct Unescaped {
    std::string text;
    std::string error;  // set for an unknown escape or a trailing backslash
};

// Expands \\ \" \' \t \r \n. Anything else after a backslash is an error rather than a guess, so that a
// marker never silently means something other than what was typed.
Unescaped unescapeMarker(std::string_view marker);

}  // namespace velmora::cli
