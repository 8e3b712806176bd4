#pragma once

// Our stand-in for the platform's two code-page conversion calls, over ICU converters. Each call either
// measures (empty output: returns the length the whole conversion needs) or converts (returns the length
// written). Like the platform calls they return 0 when they cannot: an unknown code page, an empty input,
// or an output too small for the whole conversion (the output then holds what fitted). Lengths include a
// terminating zero only when the input carries one.

#include <span>
#include <string_view>

namespace velmora::text {

inline constexpr int kSystemCodePage = 0;  // the system's ANSI code page: GBK on this system
inline constexpr int kGbkCodePage = 936;   // Windows' table, 0x80 = euro sign
inline constexpr int kUtf8CodePage = 65001;

// Whether a character the target code page lacks may become a look-alike (the platform's flags 0) or
// must become the code page's default character "?" (WC_NO_BEST_FIT_CHARS).
enum class BestFit { allowed, refused };

// Multibyte text in codePage to UTF-16 units; invalid sequences become replacement characters.
int multiByteToWide(int codePage, std::string_view bytes, std::span<char16_t> out);

// UTF-16 units to multibyte text in codePage; unpaired surrogates become replacement characters.
int wideToMultiByte(int codePage, BestFit bestFit, std::u16string_view units, std::span<char> out);

}  // namespace velmora::text
