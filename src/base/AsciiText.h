#pragma once

// Letter case and blanks in protocol text (header names, schemes, host names): ASCII only, whatever the
// process locale, so that GBK bytes are never folded.

#include <string_view>

namespace velmora::base {

char asciiLower(char c);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool containsIgnoreCase(std::string_view text, std::string_view probe);

// text without the blanks at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

}  // namespace velmora::base
