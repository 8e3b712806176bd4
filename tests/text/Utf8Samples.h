#pragma once

// Generated UTF-8 for holding the one-pass UTF-8 to GBK conversion to the route through UTF-16 it
// replaces: valid Chinese, characters GBK lacks, the euro sign, and the malformed input pages carry.
// Header-only because each test file builds its own program.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "text/CodePageConverter.h"
#include "text/Text.h"

namespace velmora::text::samples {

// The UTF-16 route: the whole input to UTF-16 units, then those units to GBK.
inline Text throughUtf16(std::string_view utf8, BestFit bestFit) {
    if (utf8.empty()) {
        return {};
    }
    std::u16string units(utf8.size(), u'\0');  // never more units than bytes, replacements included
    units.resize(static_cast<std::size_t>(multiByteToWide(kUtf8CodePage, utf8, units)));
    std::string out(units.size() * 2, '\0');
    out.resize(static_cast<std::size_t>(wideToMultiByte(kGbkCodePage, bestFit, units, out)));
    return out;
}

// The bytes of a code point in the UTF-8 pattern, whether or not it is a character: surrogates come out
// as the three bytes a careless encoder writes.
inline Text encodeUtf8(char32_t c) {
    Text out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Printable form of a failing input.
inline std::string hex(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(byte));
        out += digits;
    }
    return out;
}

// Random texts made of pieces: ASCII runs of lengths around the point where the conversion stops
// copying them, Chinese, any BMP character, characters outside the BMP, a few named characters, and
// malformed sequences (truncated, overlong, surrogates, stray bytes, beyond U+10FFFF).
class Utf8Sampler {
public:
    explicit Utf8Sampler(std::uint32_t seed, bool withZeroBytes = false)
        : random_(seed), withZeroBytes_(withZeroBytes) {}

    Text next() {
        Text text;
        const int pieces = pick(0, 24);
        for (int i = 0; i < pieces; ++i) {
            text += piece();
        }
        return text;
    }

    // A run of Chinese long enough to fill the conversion's buffers several times over.
    Text longChinese() { return chinese(pick(2000, 6000)); }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    Text chinese(int characters) {
        Text text;
        for (int i = 0; i < characters; ++i) {
            text += encodeUtf8(static_cast<char32_t>(pick(0x4E00, 0x9FA5)));
        }
        return text;
    }

    Text ascii() {
        static constexpr int kLengths[] = {1, 1, 2, 3, 5, 8, 15, 31, 32, 33, 40, 64, 100};
        const int length = kLengths[pick(0, std::size(kLengths) - 1)];
        Text text;
        for (int i = 0; i < length; ++i) {
            text += static_cast<char>(withZeroBytes_ && pick(0, 60) == 0 ? 0 : pick(1, 0x7F));
        }
        return text;
    }

    Text anyBmp() {
        char32_t c = 0;
        do {
            c = static_cast<char32_t>(pick(0x80, 0xFFFF));
        } while (c >= 0xD800 && c <= 0xDFFF);
        return encodeUtf8(c);
    }

    Text named() {
        // Euro sign (0x80 in GBK), U+0080, yen, superscript two (best fit only), em dash, ideographic
        // space, byte-order mark, replacement character, private use, GBK's 0xFF, a GBK-only character,
        // a CJK extension character and an emoji.
        static constexpr char32_t kNamed[] = {0x20AC, 0x0080, 0x00A5, 0x00B2, 0x2014,  0x3000, 0xFEFF,
                                              0xFFFD, 0xE000, 0xF8F5, 0x9555, 0x20000, 0x1F600};
        return encodeUtf8(kNamed[pick(0, std::size(kNamed) - 1)]);
    }

    Text truncated() {
        const char32_t c = static_cast<char32_t>(pick(0, 2) == 0   ? pick(0x80, 0x7FF)
                                                 : pick(0, 1) == 0 ? pick(0x4E00, 0x9FA5)
                                                                   : pick(0x10000, 0x10FFFF));
        const Text whole = encodeUtf8(c);
        return whole.substr(0, static_cast<std::size_t>(pick(1, static_cast<int>(whole.size()) - 1)));
    }

    Text malformed() {
        switch (pick(0, 6)) {
            case 0:  // a surrogate, paired or not
                return encodeUtf8(static_cast<char32_t>(pick(0xD800, 0xDFFF))) +
                       (pick(0, 1) == 0 ? encodeUtf8(static_cast<char32_t>(pick(0xDC00, 0xDFFF))) : "");
            case 1:  // overlong forms of ASCII and of larger characters
                return pick(0, 1) == 0
                           ? Text{static_cast<char>(pick(0xC0, 0xC1)), static_cast<char>(pick(0x80, 0xBF))}
                           : Text{'\xE0', static_cast<char>(pick(0x80, 0x9F)), '\x80'};
            case 2:  // beyond U+10FFFF
                return Text{'\xF4', static_cast<char>(pick(0x90, 0xBF)), '\x80', '\x80'};
            case 3:  // bytes that never start a sequence
                return Text(1, static_cast<char>(pick(0xF5, 0xFF)));
            case 4:  // continuation bytes on their own
                return Text(static_cast<std::size_t>(pick(1, 4)), static_cast<char>(pick(0x80, 0xBF)));
            case 5:  // a byte-order mark anywhere
                return "\xEF\xBB\xBF";
            default:  // any byte
                return Text(1, static_cast<char>(pick(0x80, 0xFF)));
        }
    }

    Text piece() {
        switch (pick(0, 9)) {
            case 0:
            case 1:
            case 2:
                return ascii();
            case 3:
            case 4:
                return chinese(pick(1, 20));
            case 5:
                return anyBmp();
            case 6:
                return named();
            case 7:
                return truncated();
            case 8:
                return malformed();
            default:
                return pick(0, 40) == 0 ? longChinese() : chinese(pick(1, 3));
        }
    }

    std::mt19937 random_;
    bool withZeroBytes_;
};

}  // namespace velmora::text::samples
