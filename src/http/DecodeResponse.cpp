#include "http/DecodeResponse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>

#include <unicode/ucnv.h>

#include "text/CodePage.h"

namespace velmora::http {

namespace {

constexpr std::size_t kSampleBytes = 1024;
constexpr std::string_view kCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The decoder Windows uses for a name where ICU would pick a narrower table: pages labelled GB2312 are
// routinely GBK, and Latin-1 labels mean windows-1252 on the web.
std::string icuName(const Text& charset) {
    static constexpr std::array<std::string_view, 6> kGbkNames{"gb2312", "gbk",      "x-gbk",
                                                               "cp936",  "csgb2312", "gb_2312-80"};
    static constexpr std::array<std::string_view, 4> kLatin1Names{"iso-8859-1", "latin1", "iso8859-1",
                                                                  "us-ascii"};
    for (const std::string_view name : kGbkNames) {
        if (equalsIgnoreCase(charset, name)) {
            return "windows-936-2000";
        }
    }
    for (const std::string_view name : kLatin1Names) {
        if (equalsIgnoreCase(charset, name)) {
            return "windows-1252";
        }
    }
    return charset;
}

// The whole body decoded from charset as little-endian UTF-16 units; empty when ICU has no such charset.
std::optional<ByteBuffer> decodeToUtf16(const ByteBuffer& body, const Text& charset) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterDeleter> converter(ucnv_open(icuName(charset).c_str(), &status));
    if (U_FAILURE(status) || !converter) {
        return std::nullopt;
    }
    std::u16string units(body.size() + 16, u'\0');
    const auto* source = reinterpret_cast<const char*>(body.data());
    const auto sourceLength = static_cast<int32_t>(body.size());
    int32_t length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), source,
                                   sourceLength, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        units.assign(static_cast<std::size_t>(length) + 1, u'\0');
        length = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), source,
                               sourceLength, &status);
    }
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::u16string_view decoded(units.data(), static_cast<std::size_t>(length));
    if (!decoded.empty() && decoded.front() == u'\xFEFF') {
        decoded.remove_prefix(1);  // a byte-order mark is not text
    }
    ByteBuffer out(decoded.size() * 2);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        out[2 * i] = static_cast<std::uint8_t>(decoded[i] & 0xFF);
        out[2 * i + 1] = static_cast<std::uint8_t>(decoded[i] >> 8);
    }
    return out;
}

}  // namespace

Text decodeResponseText(const ByteBuffer& body, RegexMatcher& matcher) {
    const auto zero = std::find(body.begin(), body.end(), std::uint8_t{0});
    Text text(body.begin(), zero);
    const Text sample = text.substr(0, kSampleBytes);
    if (!matcher.execute(Text(kCharsetPattern), sample)) {
        return text;
    }
    const Text charset = matcher.subMatchText(1, 1);
    if (charset.empty() || charset == "gbk" || charset == "gb2312") {
        return text;
    }
    if (const auto units = decodeToUtf16(body, charset)) {
        return text::utf16ToGbk(*units);
    }
    return text;
}

}  // namespace velmora::http
