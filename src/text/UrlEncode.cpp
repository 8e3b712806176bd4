/*
 * Turns text into percent-encoded ASCII byte by byte, after an optional conversion from GBK to
 * UTF-8.
 */
#include "text/UrlEncode.h"

#include <string_view>

#include "text/CodePage.h"

namespace velmora::text {

namespace {

// "-" and "." are neighbours in ASCII, so the first range holds just these two; "_" and "~" get
// encoded.
bool isKept(unsigned char byte) {
    return (byte >= '-' && byte <= '.') || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

}  // namespace

Text urlEncode(const Text& text, bool keepUnreserved, bool asUtf8) {
    if (text.empty()) {
        return {};
    }
    const Text bytes = asUtf8 ? gbkToUtf8(text) : text;
    constexpr std::string_view kHex = "0123456789ABCDEF";
    Text result;
    result.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, because a negative char would index kHex out of range. 0xD6 gives digits 13
        // and 6, hence "%D6".
        const auto byte = static_cast<unsigned char>(c);
        if (keepUnreserved && isKept(byte)) {
            result.push_back(c);
        } else {
            result.push_back('%');
            result.push_back(kHex[byte >> 4]);
            result.push_back(kHex[byte & 0x0F]);
        }
    }
    return result;
}

}  // namespace velmora::text
