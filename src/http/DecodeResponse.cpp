#include "http/DecodeResponse.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "http/WebEncoding.h"
#include "text/CodePageConverter.h"
#include "text/Utf8Transcoder.h"

namespace velmora::http {

namespace {

constexpr std::size_t kSampleBytes = 1024;
constexpr std::string_view kCharsetPattern = R"(<meta.+?charset=[^\w]?([-\w]+))";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct ConverterDeleter {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// The whole body decoded by converter.
std::optional<std::u16string> decodeToUtf16(UConverter* converter, std::string_view body) {
    UErrorCode status = U_ZERO_ERROR;
    std::u16string units(body.size() + 16, u'\0');
    const char* source = body.data();
    const auto sourceLength = static_cast<int32_t>(body.size());
    int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), source,
                                   sourceLength, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        units.assign(static_cast<std::size_t>(length) + 1, u'\0');
        length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()), source,
                               sourceLength, &status);
    }
    if (U_FAILURE(status) != 0) {
        return std::nullopt;
    }
    units.resize(static_cast<std::size_t>(length));
    if (!units.empty() && units.front() == u'\xFEFF') {
        units.erase(0, 1);  // a byte-order mark is not text
    }
    return units;
}

// utf16ToGbk in one pass: GBK never needs more than two bytes for a UTF-16 unit, so the measuring pass
// can be skipped. Same flags: a character GBK lacks becomes "?"; the text ends at the first zero.
Text toGbk(std::u16string_view units) {
    std::string out(units.size() * 2, '\0');
    out.resize(static_cast<std::size_t>(
        text::wideToMultiByte(text::kGbkCodePage, text::BestFit::refused, units, out)));
    out.resize(std::min(out.size(), out.find('\0')));
    return out;
}

// UTF-8, nearly every page that declares a set, goes to GBK in one pass and comes out as the text
// decodeToUtf16 and toGbk would give: that text ends at the first zero, which only a zero byte in the
// body makes, and loses a byte-order mark at its start.
Text utf8ToGbkText(std::string_view body) {
    std::string_view text = body.substr(0, body.find('\0'));
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    return text::transcodeUtf8ToGbk(text, text::BestFit::refused);
}

std::optional<Text> decodeWithIcu(std::string_view body, const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterDeleter> converter(ucnv_open(name, &status));
    if (U_FAILURE(status) != 0 || !converter) {
        return std::nullopt;
    }
    if (ucnv_getType(converter.get()) == UCNV_UTF8) {
        return utf8ToGbkText(body);
    }
    if (const auto units = decodeToUtf16(converter.get(), body)) {
        return toGbk(*units);
    }
    return std::nullopt;
}

// The body decoded byte by byte: bytes below 0x80 are ASCII, the others looked up in high.
template <typename HighByte>
Text decodeSingleBytes(std::string_view body, HighByte high) {
    std::u16string units(body.size(), u'\0');
    std::transform(body.begin(), body.end(), units.begin(), [&high](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x80 ? static_cast<char16_t>(byte) : high(byte);
    });
    return toGbk(units);
}

Text decodeWeb(std::string_view body, const WebDecoder& decoder) {
    switch (decoder.kind) {
        case WebDecoder::Kind::utf8:
            return utf8ToGbkText(body);
        case WebDecoder::Kind::icu:
            // Every name of the table is in the ICU data; a build without one keeps the bytes.
            return decodeWithIcu(body, decoder.icuName).value_or(Text(body.substr(0, body.find('\0'))));
        case WebDecoder::Kind::iso8859_16:
            return decodeSingleBytes(body,
                                     [](unsigned char byte) { return kIso8859_16High.at(byte - 0x80); });
        case WebDecoder::Kind::userDefined:
            return decodeSingleBytes(body,
                                     [](unsigned char byte) { return static_cast<char16_t>(0xF700 + byte); });
        case WebDecoder::Kind::replacement:
            break;
    }
    // Browsers show a page in these encodings as one replacement character: their escape sequences
    // could hide markup from one reader and show it to another.
    return toGbk(u"\uFFFD");
}

// The whole body decoded from charset and converted to GBK: labels of the Encoding Standard by the
// decoder a browser uses, other names by ICU; empty when ICU has no such charset.
std::optional<Text> decodeToGbk(std::string_view body, const Text& charset) {
    if (const auto encoding = encodingForLabel(charset)) {
        return decodeWeb(body, decoderFor(*encoding));
    }
    return decodeWithIcu(body, charset.c_str());
}

// The body converted to GBK when its declared charset asks for it; empty when its bytes (up to the
// first zero) are the text already.
std::optional<Text> convertedIfDeclared(std::string_view body, RegexMatcher& matcher) {
    const std::string_view text = body.substr(0, body.find('\0'));
    if (!matcher.execute(Text(kCharsetPattern), Text(text.substr(0, kSampleBytes)))) {
        return std::nullopt;
    }
    const Text charset = matcher.subMatchText(1, 1);
    if (charset.empty() || charset == "gbk" || charset == "gb2312") {
        return std::nullopt;
    }
    return decodeToGbk(body, charset);
}

}  // namespace

Text decodeResponseText(const ByteBuffer& body, RegexMatcher& matcher) {
    const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
    if (auto converted = convertedIfDeclared(bytes, matcher)) {
        return std::move(*converted);
    }
    return Text(bytes.substr(0, bytes.find('\0')));
}

Text decodeResponseText(Text&& body, RegexMatcher& matcher) {
    if (auto converted = convertedIfDeclared(body, matcher)) {
        return std::move(*converted);
    }
    body.resize(std::min(body.size(), body.find('\0')));
    return std::move(body);
}

}  // namespace velmora::http
