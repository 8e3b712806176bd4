#pragma once

// Folding the cookies a response set into a caller's cookie text ("name=value; name=value"). Names,
// items and the "=deleted" ending compare with letter case significant.

#include <cstdint>

#include "text/Text.h"

namespace velmora::http {

// Both texts lose every space. Afterwards cookies holds the received items in their order, then the
// old items whose names the response did not set (the first of several with one name), without items
// ending in "=deleted" and without repeated items, joined by "; ". Returns a copy of cookies.
Text mergeCookies(Text& cookies, Text& received);

// The part before the first "=" (the whole item when it has none), without leading and trailing spaces.
Text cookieName(const Text& item);

bool containsCookieName(const TextArray& items, const Text& name);

// The pieces of text between separators with every repeated piece left out, joined by separator.
Text removeDuplicateItems(const Text& text, const Text& separator);

// 1-based index of the first element equal to item, or -1.
std::int32_t indexOfItem(const TextArray& items, const Text& item);

}  // namespace velmora::http
