#pragma once

// Request text made safe for the second portal's pages and JSON answers: a keyword can be any bytes.

#include <string>
#include <string_view>

namespace velmora::portal {

// text with every byte that does not belong to a well-formed UTF-8 sequence (stray continuation bytes,
// overlong forms, surrogates, code points past U+10FFFF, a cut-off sequence) and every C0 control or DEL
// replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// A JSON string literal, quotes included, of validUtf8(text): '"' and '\' escaped, and '<', '>', '&'
// as \u003c, \u003e, \u0026 so that no answer reads as markup when a browser sniffs it.
std::string jsonString(std::string_view text);

}  // namespace velmora::portal
