// The code-page conversions and urlEncode. Arbitrary bytes go through every routine (no crash, no read
// or write past a buffer however the measures come out); valid GBK built from the input must survive
// GBK -> UTF-8 -> GBK and GBK -> UTF-16 -> GBK unchanged; urlEncode must give ASCII that decodes back to
// the bytes it encoded.
//
// Input: flags, text. Flags: bits 0-2 pick the code page for the general routines, bit 3 keepUnreserved,
// bit 4 asUtf8.

#include <array>
#include <cstdint>

#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/GbkValidity.h"
#include "text/CodePage.h"
#include "text/UrlEncode.h"

namespace {

using velmora::ByteBuffer;
using velmora::Text;
using velmora::fuzz::check;
namespace text = velmora::text;

constexpr std::array<int, 8> kCodePages{0, 936, 65001, 1252, 932, 950, 54936, -1};

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes "%XX" escapes; anything else must be a byte urlEncode may keep.
bool percentDecode(const Text& encoded, bool keepUnreserved, Text& out) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            if (i + 2 >= encoded.size()) {
                return false;
            }
            const int high = hexValue(encoded[i + 1]);
            const int low = hexValue(encoded[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            const bool kept = c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                              (c >= 'a' && c <= 'z');
            if (!keepUnreserved || !kept) {
                return false;
            }
            out.push_back(c);
        }
    }
    return true;
}

// Valid GBK made from the input: every byte pair picks one character of the round-trip table.
Text validGbkFrom(const Text& bytes) {
    const auto& table = velmora::fuzz::roundTripGbkCharacters();
    Text out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::size_t index =
            (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
        out += table[index % table.size()];
    }
    return out;
}

ByteBuffer bytesOf(const Text& text) {
    return ByteBuffer(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 1);
    const Text& raw = in.field(0);
    const int codePage = kCodePages[in.flags() & 7U];
    const bool keepUnreserved = in.flag(3);
    const bool asUtf8 = in.flag(4);

    // Arbitrary bytes: only memory safety and the documented shape of each result.
    const ByteBuffer units = text::multiByteToUtf16(raw, codePage);
    check(units.size() % 2 == 0, "multiByteToUtf16 gave an odd number of bytes");
    check(units.empty() || (units[units.size() - 2] == 0 && units.back() == 0),
          "multiByteToUtf16 result does not end in a zero unit");
    const Text back = text::utf16ToMultiByte(units, codePage);
    check(back.find('\0') == Text::npos, "utf16ToMultiByte result holds a zero byte");
    text::utf16ToMultiByte(bytesOf(raw), codePage);
    check(text::utf16ToGbk(bytesOf(raw)).find('\0') == Text::npos, "utf16ToGbk result holds a zero byte");
    check(velmora::fuzz::isStrictGbk(text::utf16ToGbk(bytesOf(raw))), "utf16ToGbk produced invalid GBK");
    const Text utf8 = text::gbkToUtf8(raw);
    const Text gbk = text::utf8ToGbk(raw);
    check(gbk.find('\0') == Text::npos && utf8.find('\0') == Text::npos,
          "conversion result holds a zero byte");
    const ByteBuffer wide = text::gbkToUtf16(raw, in.flag(5));
    check(wide.size() % 2 == 0, "gbkToUtf16 gave an odd number of bytes");

    const Text encoded = text::urlEncode(raw, keepUnreserved, asUtf8);
    Text decoded;
    check(percentDecode(encoded, keepUnreserved, decoded), "urlEncode produced a byte it may not", encoded);
    check(decoded == (asUtf8 ? text::gbkToUtf8(raw) : raw), "urlEncode does not decode to its input",
          encoded);

    // Valid GBK survives both round trips unchanged.
    const Text valid = validGbkFrom(raw);
    const Text viaUtf8 = text::utf8ToGbk(text::gbkToUtf8(valid));
    check(viaUtf8 == valid, "GBK -> UTF-8 -> GBK changed a valid text", valid);
    const Text viaUtf16 = text::utf16ToGbk(text::gbkToUtf16(valid));
    check(viaUtf16 == valid, "GBK -> UTF-16 -> GBK changed a valid text", valid);
    return 0;
}
