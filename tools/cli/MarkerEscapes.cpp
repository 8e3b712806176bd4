/*
 * Expands backslash escapes in one left-to-right pass and stops at the first bad one with a
 * message and empty text, so a caller tests error before it uses text.
 */
#include "MarkerEscapes.h"

namespace velmora::cli {

Unescaped unescapeMarker(std::string_view marker) {
    Unescaped result;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (marker[i] != '\\') {
            result.text += marker[i];
            continue;
        }
        // Tested before the ++i below, which would otherwise read past the end of the view.
        if (i + 1 == marker.size()) {
            result.error = "ends in a lone backslash (write \\\\ for a backslash)";
            result.text.clear();
            return result;
        }
        // Stepping over the escaped character keeps it from opening an escape itself: the typed
        // characters \\n give a backslash and the letter n, not a line break.
        const char next = marker[++i];
        switch (next) {
            case '\\':
            case '"':
            case '\'':
                result.text += next;
                break;
            case 't':
                result.text += '\t';
                break;
            case 'r':
                result.text += '\r';
                break;
            case 'n':
                result.text += '\n';
                break;
            default:
                result.error = std::string("has an unknown escape \\") + next +
                               R"( (known: \\ \" \' \t \r \n; or pass --literal))";
                result.text.clear();
                return result;
        }
    }
    return result;
}

}  // namespace velmora::cli
