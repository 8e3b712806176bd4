#pragma once

// The plain case-folding search: at every position, compare the marker byte by byte. Quadratic in the
// worst case, but obviously right; the linear findIgnoringCase is held to it by tests and the fuzzer and
// measured against it by the benchmark. Header-only because tests/, bench/ and fuzz/ build one source
// file per program.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::text::reference {

inline std::size_t findIgnoringCaseByScan(std::string_view haystack, std::string_view needle,
                                          std::size_t from) {
    const auto isLetter = [](unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); };
    const auto lower = [](unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + ('a' - 'A') : b + 0; };
    if (from > haystack.size()) {
        return std::string_view::npos;
    }
    if (needle.empty()) {
        return from;
    }
    // Which bytes of the marker fold: single-byte letters. Both bytes of a double-byte character (a
    // lead byte 0x81-0xFE and the byte after it) compare exactly.
    std::string folds(needle.size(), '\0');
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const auto byte = static_cast<unsigned char>(needle[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < needle.size()) {
            ++i;
        } else if (isLetter(byte)) {
            folds[i] = 1;
        }
    }
    for (std::size_t pos = from; pos + needle.size() <= haystack.size(); ++pos) {
        std::size_t i = 0;
        for (; i < needle.size(); ++i) {
            const auto a = static_cast<unsigned char>(haystack[pos + i]);
            const auto b = static_cast<unsigned char>(needle[i]);
            if (a != b && (folds[i] == 0 || lower(a) != lower(b))) {
                break;
            }
        }
        if (i == needle.size()) {
            return pos;
        }
    }
    return std::string_view::npos;
}

}  // namespace velmora::text::reference
