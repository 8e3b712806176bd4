// Every label of the Encoding Standard's table, declared by a page written in the encoding it names.

#include "http/CharsetLabels.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "http/DecodeResponse.h"
#include "http/WebEncoding.h"
#include "text/CodePage.h"
#include "text/CodePageConverter.h"

namespace velmora::http {
namespace {

// A u8 literal is made of char8_t, which Text does not take directly, so the bytes are copied one
// by one with their values unchanged.
Text utf8(std::u8string_view s) {
    return {s.begin(), s.end()};
}

// How a page in each encoding is written: sample characters that the encoding and GBK both hold, put
// into bytes by the ICU converter named here (its canonical name, not the name the decoder uses) or given
// as bytes where ICU has no converter.
struct Sample {
    // The key by which the test finds the row, so it must be spelled exactly as in
    // kWebEncodingNames.
    std::string_view encoding;
    Text text;  // UTF-8
    const char* writer;
    Text bytes;  // when writer is null
};

// The last character makes a decoder that knows GB2312 alone fail on every encoding that uses this
// sample.
const Text kChinese = utf8(u8"中文 abc 镕");  // 镕 is in GBK, not in GB2312
const Text kCyrillic = utf8(u8"Привет");
const Text kLatin = utf8(u8"éü");
const Text kLatinEuro = utf8(u8"éü€");

// One row for each encoding that the test does not handle apart (replacement, x-user-defined and
// the two UTF-16 forms). A new encoding needs a row here, or the test stops at "no sample page".
// Choose text whose bytes differ from its GBK form: ¤ is the single byte A4 in iso-8859-6 and two
// bytes in GBK, so a page left undecoded cannot pass.
const auto kSamples = std::to_array<Sample>({
    {"utf-8", kChinese, "UTF-8", {}},
    {"ibm866", kCyrillic, "ibm-866_P100-1995", {}},
    {"iso-8859-2", utf8(u8"éü×"), "ibm-912_P100-1995", {}},
    {"iso-8859-3", kLatin, "ibm-913_P100-2000", {}},
    {"iso-8859-4", kLatin, "ibm-914_P100-1995", {}},
    {"iso-8859-5", kCyrillic, "ibm-915_P100-1995", {}},
    {"iso-8859-6", utf8(u8"¤"), "ibm-1089_P100-1995", {}},
    {"iso-8859-7", utf8(u8"αβγ"), "ibm-9005_X110-2007", {}},
    {"iso-8859-8", utf8(u8"×÷"), "ibm-5012_P100-1999", {}},
    {"iso-8859-8-i", utf8(u8"×÷"), "ibm-5012_P100-1999", {}},
    {"iso-8859-10", kLatin, "iso-8859_10-1998", {}},
    {"iso-8859-13", kLatin, "ibm-921_P100-1995", {}},
    {"iso-8859-14", kLatin, "iso-8859_14-1998", {}},
    {"iso-8859-15", kLatinEuro, "ibm-923_P100-1998", {}},
    {"iso-8859-16", kLatinEuro, nullptr, "\xE9\xFC\xA4"},
    {"koi8-r", kCyrillic, "ibm-878_P100-1996", {}},
    {"koi8-u", kCyrillic, "ibm-1168_P100-2002", {}},
    {"macintosh", kLatin, "macos-0_2-10.2", {}},
    {"windows-874", utf8(u8"“…”€"), "windows-874-2000", {}},
    {"windows-1250", kLatinEuro, "ibm-5346_P100-1998", {}},
    {"windows-1251", kCyrillic, "ibm-5347_P100-1998", {}},
    {"windows-1252", kLatinEuro, "ibm-5348_P100-1997", {}},
    {"windows-1253", utf8(u8"αβγ€"), "ibm-5349_P100-1998", {}},
    {"windows-1254", kLatinEuro, "ibm-5350_P100-1998", {}},
    {"windows-1255", utf8(u8"×÷€"), "ibm-9447_P100-2002", {}},
    {"windows-1256", kLatinEuro, "ibm-9448_X100-2005", {}},
    {"windows-1257", kLatinEuro, "ibm-9449_P100-2002", {}},
    {"windows-1258", kLatinEuro, "ibm-5354_P100-1998", {}},
    {"x-mac-cyrillic", kCyrillic, "macos-7_3-10.2", {}},
    {"gbk", kChinese, "windows-936-2000", {}},
    {"gb18030", kChinese, "gb18030", {}},
    {"big5", utf8(u8"中文 abc"), "ibm-1375_P100-2008", {}},
    {"euc-jp", utf8(u8"中文 abc あア"), "euc-jp-2007", {}},
    {"iso-2022-jp", utf8(u8"中文 abc あ"), "ISO_2022,locale=ja,version=0", {}},
    {"shift_jis", utf8(u8"中文 abc あ"), "ibm-943_P15A-2003", {}},
    {"euc-kr", utf8(u8"αβ中文"), "windows-949-2000", {}},
});

// Lets unique_ptr close a converter on every way out. unique_ptr does not call it for null, which
// is what ucnv_open returns on failure.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// text (UTF-8) in the bytes of converter name; fails the test when a character does not fit.
Text written(const Text& text, const char* name) {
    // One status runs through all the ICU calls below. An ICU call that finds a failure already in
    // it does nothing, so the first error survives to the single check at the end.
    UErrorCode status = U_ZERO_ERROR;
    // UTF-8 needs at least as many bytes as UTF-16 needs units (中 is three bytes and one unit), so
    // the byte count is room enough. The extra unit is for the terminating zero.
    std::u16string units(text.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    // Cuts the buffer to the converted length, so that the spare zeros are not converted as
    // characters.
    units.resize(static_cast<std::size_t>(length));
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
    // By default ICU writes a substitute for a character the set lacks. With the stop callback
    // this becomes an error, so a badly chosen sample fails the test instead of producing a page
    // with other text.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Leaves room for the escape sequences of ISO-2022-JP. A lone あ there takes three bytes to
    // switch the set, two for the character and three to switch back: eight in all, against the 24
    // reserved for one unit.
    Text bytes(units.size() * 8 + 16, '\0');
    bytes.resize(static_cast<std::size_t>(ucnv_fromUChars(converter.get(), bytes.data(),
                                                          static_cast<int32_t>(bytes.size()), units.data(),
                                                          static_cast<int32_t>(units.size()), &status)));
    // EXPECT does not leave the function, so the caller still gets the bytes, and the label being
    // tried is shown by its SCOPED_TRACE.
    EXPECT_TRUE(U_SUCCESS(status)) << name << ": " << u_errorName(status);
    return bytes;
}

// The whole body read as UTF-16, then GBK: what a declared UTF-16 gives.
Text asUtf16(const Text& body, const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &status));
    // UTF-16 gives about one unit for two bytes, so one unit for each byte is more than enough.
    std::u16string units(body.size() + 1, u'\0');
    units.resize(static_cast<std::size_t>(ucnv_toUChars(converter.get(), units.data(),
                                                        static_cast<int32_t>(units.size()), body.data(),
                                                        static_cast<int32_t>(body.size()), &status)));
    // GBK takes at most two bytes for a UTF-16 unit.
    Text out(units.size() * 2, '\0');
    out.resize(static_cast<std::size_t>(
        text::wideToMultiByte(text::kGbkCodePage, text::BestFit::refused, units, out)));
    // The decoder's text ends at the first zero, so the expected text is cut there too. Without a
    // zero, find gives npos and substr returns everything.
    return out.substr(0, out.find('\0'));
}

// Changes ASCII letters alone, whatever the locale: "iso-8859-8-i" becomes "ISO-8859-8-I", with
// digits and punctuation as they were.
Text upper(std::string_view label) {
    Text out(label);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; });
    return out;
}

// Each page gets a matcher of its own, so no result can depend on the page decoded before it.
Text decoded(const Text& body) {
    RegexMatcher matcher;
    return decodeResponseText(ByteBuffer(body.begin(), body.end()), matcher);
}

// For each label a page is built from a meta element naming it and the sample in that encoding.
// The element must come back unchanged and the rest must be the sample in GBK. Encodings for which
// this cannot hold are checked first and leave the loop by continue.
TEST(CharsetLabels, EveryLabelDecodesAPageInItsEncoding) {
    std::map<std::string_view, Text> firstResult;  // per encoding: the text after the declaration
    for (const CharsetLabel& entry : kCharsetLabels) {
        // The enum value serves as index into the names, so both must keep the same order. at()
        // throws when a value has no name.
        const std::string_view encoding = kWebEncodingNames.at(static_cast<std::size_t>(entry.encoding));
        // The spellings can take different paths: a lower-case GBK name keeps the bytes as they
        // are, while the same name in capitals goes through the decoder.
        for (const Text& label : {Text(entry.label), upper(entry.label)}) {
            SCOPED_TRACE(label + " (" + std::string(encoding) + ")");
            const Text head = "<meta charset=\"" + label + "\">";
            // The declaration disappears as well: the whole page, head included, becomes the one
            // "?".
            if (encoding == "replacement") {
                // Shown by browsers as one replacement character, which GBK writes as "?".
                EXPECT_EQ(decoded(head + "~{<:Ky2;S{~}"), "?");
                continue;
            }
            // Bytes below 0x80 stay ASCII, so the head survives. The byte 0x80 + n becomes U+F780
            // + n, and each such character gives one "?".
            if (encoding == "x-user-defined") {
                EXPECT_EQ(decoded(head + "ab\x80\xFF"), head + "ab??");  // U+F780, U+F7FF: not in GBK
                continue;
            }
            // The head is read as pairs of bytes too and does not survive, so the expected text is
            // computed from the whole body rather than from head and sample.
            if (encoding == "utf-16le" || encoding == "utf-16be") {
                // Decoded as declared, where a browser would take a meta element's UTF-16 for UTF-8.
                const Text body = head + "ab";
                EXPECT_EQ(decoded(body), asUtf16(body, encoding == "utf-16le" ? "UTF-16LE" : "UTF-16BE"));
                continue;
            }
            const auto* const sample = std::find_if(kSamples.begin(), kSamples.end(),
                                                    [&](const Sample& s) { return s.encoding == encoding; });
            // ASSERT leaves the test here, because the lines below would otherwise read through
            // the end iterator.
            ASSERT_NE(sample, kSamples.end()) << "no sample page";
            const Text page =
                sample->writer != nullptr ? written(sample->text, sample->writer) : sample->bytes;
            // Made straight from the UTF-8 text, without the encoding under test, so a fault in
            // that encoding's decoding cannot hide in both sides of the comparison.
            const Text expected = text::utf8ToGbk(sample->text);
            // gbk and gb18030 are left out because their page bytes are the GBK text itself.
            if (encoding != "gbk" && encoding != "gb18030") {
                ASSERT_NE(page, expected) << "the sample would pass undecoded";
            }
            const Text result = decoded(head + page);
            if (label == "ansi_x3.4-1968" || label == "ANSI_X3.4-1968") {
                // The declaration's name ends at the ".": "ansi_x3" is no label, and the bytes stay.
                EXPECT_EQ(result, head + page);
                continue;
            }
            // substr below relies on the head being there, and would throw if the result were
            // shorter than it. The failure is recorded and the loop goes on, so the other labels
            // are still tried.
            if (!result.starts_with(head)) {
                ADD_FAILURE() << "the declaration itself changed: " << testing::PrintToString(result);
                continue;
            }
            const Text text = result.substr(head.size());
            EXPECT_EQ(text, expected);
            // emplace stores the text of an encoding's first label and leaves it alone afterwards.
            // That first label is compared with itself, the later ones with the stored text.
            const auto [first, inserted] = firstResult.emplace(encoding, text);
            EXPECT_EQ(text, first->second) << "aliases of one encoding differ";
        }
    }
}

TEST(CharsetLabels, TableIsSortedAndComplete) {
    EXPECT_TRUE(std::is_sorted(kCharsetLabels.begin(), kCharsetLabels.end(),
                               [](const auto& a, const auto& b) { return a.label < b.label; }));
    for (std::size_t i = 0; i < kWebEncodingCount; ++i) {
        const auto encoding = static_cast<WebEncoding>(i);
        // The test above goes through labels, so an encoding without one would never be decoded
        // there.
        EXPECT_TRUE(std::any_of(kCharsetLabels.begin(), kCharsetLabels.end(), [encoding](const auto& entry) {
            return entry.encoding == encoding;
        })) << kWebEncodingNames.at(i);
        const WebDecoder decoder = decoderFor(encoding);
        // The name is opened for this kind of decoder alone. The set of converters depends on the
        // data ICU was built with, so a missing one is found here by name.
        if (decoder.kind == WebDecoder::Kind::icu) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(decoder.icuName, &status));
            EXPECT_TRUE(U_SUCCESS(status)) << decoder.icuName << " is not in the ICU data";
        }
    }
    // A label matches in any case but must be the bare name: a trailing space makes it unknown, so
    // the caller has to trim.
    EXPECT_EQ(encodingForLabel("Shift_JIS"), WebEncoding::shiftJis);
    EXPECT_EQ(encodingForLabel("x-no-such-set"), std::nullopt);
    EXPECT_EQ(encodingForLabel("utf-8 "), std::nullopt);
}

}  // namespace
}  // namespace velmora::http
