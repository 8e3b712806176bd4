/*
 * Compares and trims byte strings through asciiLower, which changes only A to Z, so bytes above
 * 127 must match exactly. The results of trimmed are views into the caller's text and live no
 * longer than it does.
 */
#include "base/AsciiText.h"

#include <algorithm>

namespace velmora::base {

namespace {

bool sameIgnoringCase(char a, char b) {
    return asciiLower(a) == asciiLower(b);
}

}  // namespace

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameIgnoringCase);
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

bool containsIgnoreCase(std::string_view text, std::string_view probe) {
    return std::search(text.begin(), text.end(), probe.begin(), probe.end(), sameIgnoringCase) != text.end();
}

std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // Some character is not a blank here, so the search from the end succeeds too: " ab " gives
    // first 1, last 2 and length 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace velmora::base
