#include "text/CodePage.h"

#include <cstring>
#include <string>
#include <string_view>

#include "text/Utf8Transcoder.h"

namespace velmora::text {

namespace {

// The text up to its first zero byte, with that terminator: the platform call's "whole zero-terminated
// input".
std::string_view withTerminator(const Text& text) {
    return {text.c_str(), std::strlen(text.c_str()) + 1};
}

std::u16string unitsFromBytes(const ByteBuffer& bytes, bool stopAtZero) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (stopAtZero && unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return units;
}

ByteBuffer bytesFromUnits(std::u16string_view units) {
    ByteBuffer bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

Text upToFirstZero(const std::string& buffer) {
    return buffer.substr(0, buffer.find('\0'));
}

}  // namespace

ByteBuffer multiByteToUtf16(const Text& text, int codePage) {
    const std::string_view input = withTerminator(text);
    // Sized by the system code page, whatever codePage is: callers see the same buffer length as they
    // always have. Text invalid in codePage (bad UTF-8 read as GBK, say) can need more units than that
    // measure; then the exact measure sizes the buffer instead of the conversion being cut off.
    std::u16string units(multiByteToWide(kSystemCodePage, input, {}), u'\0');
    int written = multiByteToWide(codePage, input, units);
    if (written == 0) {
        const int needed = multiByteToWide(codePage, input, {});
        if (needed > static_cast<int>(units.size())) {
            units.assign(needed, u'\0');
            written = multiByteToWide(codePage, input, units);
        }
    }
    if (written == 0) {
        return {};
    }
    return bytesFromUnits(units);
}

Text utf16ToMultiByte(const ByteBuffer& units, int codePage) {
    std::u16string input = unitsFromBytes(units, true);
    input.push_back(u'\0');
    // Twice the system code page's measure leaves room for UTF-8's longer sequences for nearly every
    // text; where it does not (the one-byte euro sign takes three bytes in UTF-8) the exact measure
    // decides rather than the output being cut short.
    std::string buffer(
        2 * static_cast<std::size_t>(wideToMultiByte(kSystemCodePage, BestFit::allowed, input, {})), '\0');
    int written = wideToMultiByte(codePage, BestFit::allowed, input, buffer);
    if (written == 0) {
        const int needed = wideToMultiByte(codePage, BestFit::allowed, input, {});
        if (needed > static_cast<int>(buffer.size())) {
            buffer.assign(needed, '\0');
            written = wideToMultiByte(codePage, BestFit::allowed, input, buffer);
        }
    }
    if (written == 0) {
        return {};
    }
    return upToFirstZero(buffer);
}

Text gbkToUtf8(const Text& text) {
    return utf16ToMultiByte(multiByteToUtf16(text, kGbkCodePage), kUtf8CodePage);
}

// Stands for utf16ToMultiByte(multiByteToUtf16(text), kGbkCodePage): the same text up to its first zero
// byte through the same converters, in one pass that copies ASCII as it is.
Text utf8ToGbk(const Text& text) {
    return transcodeUtf8ToGbk(std::string_view(text).substr(0, text.find('\0')), BestFit::allowed);
}

ByteBuffer gbkToUtf16(const Text& text, bool dropTerminator) {
    if (text.empty()) {
        return {};
    }
    const std::string_view input = withTerminator(text);
    std::u16string units(multiByteToWide(kGbkCodePage, input, {}), u'\0');
    if (multiByteToWide(kGbkCodePage, input, units) == 0) {
        return {};
    }
    if (dropTerminator) {
        units.pop_back();
    }
    return bytesFromUnits(units);
}

Text utf16ToGbk(const ByteBuffer& units) {
    const std::u16string input = unitsFromBytes(units, false);
    std::string buffer(wideToMultiByte(kGbkCodePage, BestFit::refused, input, {}), '\0');
    if (wideToMultiByte(kGbkCodePage, BestFit::refused, input, buffer) == 0) {
        return {};
    }
    return upToFirstZero(buffer);
}

}  // namespace velmora::text
