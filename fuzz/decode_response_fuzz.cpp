// decodeResponseText on random bodies and declared charsets: never a crash, never a zero byte in the
// result, the body unchanged when nothing non-GBK is declared, valid GBK whenever it was decoded, and a
// body declared UTF-8 decoded as ICU decodes it on its own (so a declaration that is not honoured shows).
//
// Input: flags, charset name, body. Flags: bit 0 put a meta element naming the charset in front of the
// body (else the body is taken as it is), bits 1-3 pick a name from kNames instead of the charset field.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

#include "http/DecodeResponse.h"
#include "http/RegexMatcher.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/GbkValidity.h"

namespace {

using velmora::ByteBuffer;
using velmora::Text;
using velmora::fuzz::check;

// Names a hostile page may declare: the everyday ones, stateful and multi-byte ones ICU treats
// specially, and one ICU does not know.
constexpr std::array<std::string_view, 8> kNames{"",           "utf-8", "UTF-16",      "iso-2022-jp",
                                                 "hz-gb-2312", "utf-7", "x-no-such-1", "big5"};

constexpr std::size_t kUtf8Name = 1;

// The body up to its first zero, decoded from UTF-8 by ICU (U+FFFD for what is not UTF-8), a byte-order
// mark at the start dropped, and encoded in GBK with "?" for what GBK lacks; nothing when ICU fails.
std::optional<Text> referenceUtf8ToGbk(std::string_view body) {
    body = body.substr(0, body.find('\0'));
    UErrorCode status = U_ZERO_ERROR;
    UConverter* utf8 = ucnv_open("UTF-8", &status);
    std::u16string units(body.size() + 1, u'\0');
    const int32_t length = ucnv_toUChars(utf8, units.data(), static_cast<int32_t>(units.size()), body.data(),
                                         static_cast<int32_t>(body.size()), &status);
    ucnv_close(utf8);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    units.resize(static_cast<std::size_t>(length));
    if (!units.empty() && units.front() == u'\xFEFF') {
        units.erase(0, 1);
    }
    UConverter* gbk = ucnv_open("windows-936-2000", &status);
    ucnv_setFallback(gbk, UBool{0});
    ucnv_setSubstChars(gbk, "?", 1, &status);
    Text out(units.size() * 2 + 1, '\0');
    const int32_t written = ucnv_fromUChars(gbk, out.data(), static_cast<int32_t>(out.size()), units.data(),
                                            static_cast<int32_t>(units.size()), &status);
    ucnv_close(gbk);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(written));
    return out;
}

bool containsMeta(std::string_view sample) {
    constexpr std::string_view kMeta = "<meta";
    return std::search(sample.begin(), sample.end(), kMeta.begin(), kMeta.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
           }) != sample.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 2);
    const std::size_t pick = (in.flags() >> 1) & 7U;
    const Text charset = pick == 0 ? in.field(0) : Text(kNames[pick]);
    Text page = in.field(1);
    if (in.flag(0)) {
        page = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\">" + page;
    }
    const ByteBuffer body(page.begin(), page.end());

    velmora::http::RegexMatcher matcher;
    const Text decoded = velmora::http::decodeResponseText(body, matcher);
    check(decoded.find('\0') == Text::npos, "decoded text holds a zero byte");

    // Without "<meta" (any letter case) in the sample nothing is declared: the bytes stay as they are.
    const Text asIs = page.substr(0, page.find('\0'));
    if (!containsMeta(std::string_view(asIs).substr(0, 1024))) {
        check(decoded == asIs, "a body without a declaration was changed");
    }
    if (decoded != asIs) {
        check(velmora::fuzz::isStrictGbk(decoded), "a decoded body is not valid GBK", decoded);
    }
    // The meta element in front declares UTF-8: the whole body is decoded from it.
    if (in.flag(0) && pick == kUtf8Name) {
        const std::optional<Text> expected = referenceUtf8ToGbk(page);
        check(expected.has_value() && decoded == *expected,
              "a body declared UTF-8 was not decoded from UTF-8", decoded);
    }
    return 0;
}
