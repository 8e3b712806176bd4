/*
 * Checks that a response body becomes GBK text according to the charset its meta element declares.
 * The fixed cases cover where a declaration is found, which names leave the bytes alone, and where
 * the text ends. Two further tests cover bodies much longer than the sample searched for the
 * declaration, and compare UTF-8 pages with a straightforward conversion through UTF-16. Each body
 * goes in as bytes, and in most tests also as Text, with the same result expected.
 */
#include "http/DecodeResponse.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "http/TestNames.h"
#include "text/CodePage.h"
#include "text/CodePageConverter.h"
#include "text/Utf8Samples.h"

namespace velmora::http {
namespace {

ByteBuffer bytes(std::string_view s) {
    return ByteBuffer(s.begin(), s.end());
}

Text utf8(std::u8string_view s) {
    return Text(s.begin(), s.end());
}

const Text kChineseUtf8 = utf8(u8"中文");     // e4b8ad e69687
const Text kChineseGbk = "\xD6\xD0\xCE\xC4";  // 中文
// The second byte is also the ASCII letter F, so the pair has to be handled as one character.
const Text kGbkOnly = "\xE9\x46";             // 镕: in GBK, not in GB2312

struct DecodeCase {
    const char* name;
    Text body;
    Text expected;
};

// The declaration "<meta charset=utf-8>" is 20 bytes long, so after 1004 bytes it ends exactly at
// 1024. After 1011 only "<meta charset" lies within the sample and no name is found. In the
// Latin-1 row the byte 0x80 is € in windows-1252, and the GBK code page writes € as 0x80 again, so
// the result looks untouched although it was decoded.
const DecodeCase kCases[] = {
    {"utf-8 with quotes", "<meta charset=\"utf-8\">" + kChineseUtf8,
     "<meta charset=\"utf-8\">" + kChineseGbk},
    {"utf-8 without quotes", "<meta charset=utf-8>" + kChineseUtf8, "<meta charset=utf-8>" + kChineseGbk},
    {"element and attribute in capitals",
     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=UTF-8\">" + kChineseUtf8,
     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=UTF-8\">" + kChineseGbk},
    // Lower-case GBK names mean the bytes are used as they are, valid or not.
    {"gbk declared keeps the bytes", "<meta charset=gbk>\xFF\xD6\xD0", "<meta charset=gbk>\xFF\xD6\xD0"},
    {"gb2312 declared keeps the bytes", "<meta charset=gb2312>" + kChineseUtf8,
     "<meta charset=gb2312>" + kChineseUtf8},
    // Upper case goes through the decoder, which reads GB2312 labels as GBK: the same text comes out.
    {"GB2312 in capitals decodes to the same text", "<meta charset=GB2312>" + kChineseGbk + kGbkOnly,
     "<meta charset=GB2312>" + kChineseGbk + kGbkOnly},
    {"declaration ending at byte 1024 is found", Text(1004, 'a') + "<meta charset=utf-8>" + kChineseUtf8,
     Text(1004, 'a') + "<meta charset=utf-8>" + kChineseGbk},
    {"declaration after the first 1024 bytes is ignored",
     Text(1024, 'a') + "<meta charset=utf-8>" + kChineseUtf8,
     Text(1024, 'a') + "<meta charset=utf-8>" + kChineseUtf8},
    {"declaration cut by the 1024-byte sample is ignored",
     Text(1011, 'a') + "<meta charset=utf-8>" + kChineseUtf8,
     Text(1011, 'a') + "<meta charset=utf-8>" + kChineseUtf8},
    {"charset on a later line than meta is not found", "<meta\ncharset=utf-8>" + kChineseUtf8,
     "<meta\ncharset=utf-8>" + kChineseUtf8},
    {"no declaration stops at a zero byte", std::string("ab\0cd", 5), "ab"},
    {"declared set: the converted text stops at the zero too",
     "<meta charset=utf-8>" + kChineseUtf8 + std::string("\0x", 2), "<meta charset=utf-8>" + kChineseGbk},
    {"empty body", "", ""},
    {"unknown charset keeps the bytes", "<meta charset=x-no-such-set>" + kChineseUtf8,
     "<meta charset=x-no-such-set>" + kChineseUtf8},
    {"other sets decode too (Big5)", "<meta charset=big5>\xA4\xA4", "<meta charset=big5>\xD6\xD0"},
    {"Latin-1 labels read as windows-1252", "<meta charset=iso-8859-1>\x80", "<meta charset=iso-8859-1>\x80"},
    {"utf-8 byte-order mark is not text", "\xEF\xBB\xBF<meta charset=utf-8>" + kChineseUtf8,
     "<meta charset=utf-8>" + kChineseGbk},
    {"first declaration wins", "<meta charset=utf-8><meta charset=gbk>" + kChineseUtf8,
     "<meta charset=utf-8><meta charset=gbk>" + kChineseGbk},
};

class DecodeResponseText : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeResponseText, GivesGbkText) {
    const DecodeCase& c = GetParam();
    RegexMatcher matcher;
    // Both calls share one matcher, so the second also shows that the first leaves nothing behind
    // that changes the result.
    EXPECT_EQ(decodeResponseText(bytes(c.body), matcher), c.expected);
    EXPECT_EQ(decodeResponseText(Text(c.body), matcher), c.expected) << "the byte-string form";
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeResponseText, testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(DecodeResponseText, DecodesTheWholeBodyNotJustTheSample) {
    Text page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>";
    Text expected = page;
    // Adds 12000 bytes of UTF-8, far beyond the 1024 searched for the declaration, which must come
    // out as 8000 bytes of GBK.
    for (int i = 0; i < 2000; ++i) {
        page += kChineseUtf8;
        expected += kChineseGbk;
    }
    RegexMatcher matcher;
    EXPECT_EQ(decodeResponseText(bytes(page), matcher), expected);
    // Confirms the text built piece by piece against a conversion of the whole page at once.
    EXPECT_EQ(expected, text::utf8ToGbk(page));
}

// What decoding a UTF-8 page gave through a page-sized UTF-16 copy: the whole body to UTF-16, a leading
// byte-order mark dropped, then GBK without best fit, cut at the first zero.
Text throughUtf16(const Text& body) {
    // No UTF-8 sequence gives more units than it has bytes, so the body's size is enough. The call
    // returns the number of units written, and resize cuts the rest.
    std::u16string units(body.size(), u'\0');
    units.resize(static_cast<std::size_t>(text::multiByteToWide(text::kUtf8CodePage, body, units)));
    // One mark is dropped, and only at the very start. Any later U+FEFF is converted like other
    // characters.
    if (!units.empty() && units.front() == u'\xFEFF') {
        units.erase(0, 1);
    }
    // Two bytes for each unit is the most GBK needs.
    Text out(units.size() * 2, '\0');
    out.resize(static_cast<std::size_t>(
        text::wideToMultiByte(text::kGbkCodePage, text::BestFit::refused, units, out)));
    // Cut after the conversion, as the decoder's text ends at the first zero.
    return out.substr(0, out.find('\0'));
}

// UTF-8 pages, under any name ICU gives its UTF-8 converter, now skip that copy; the text must not
// change, whatever malformed sequences, byte-order marks or zero bytes the page holds.
TEST(DecodeResponseText, Utf8PagesSameAsThroughUtf16) {
    // Four spellings that all lead to UTF-8. The second also puts a byte-order mark before the
    // element, so the declaration must be found behind it.
    const Text heads[] = {"<meta charset=utf-8>", "\xEF\xBB\xBF<meta charset=\"UTF-8\">",
                          "<META CONTENT=\"text/html; charset=utf8\">", "<meta charset=unicode-1-1-utf-8>"};
    text::samples::Utf8Sampler sampler(8, true);
    // One matcher serves all rounds, so state carried from page to page would show as a
    // difference.
    RegexMatcher matcher;
    for (int round = 0; round < 4000; ++round) {
        // The heads take turns, which gives each of the four 1000 of the 4000 rounds.
        const Text body = heads[round % std::size(heads)] + sampler.next();
        const Text expected = throughUtf16(body);
        // The body is printed in hex because malformed bytes would not be readable in the message.
        ASSERT_EQ(decodeResponseText(bytes(body), matcher), expected)
            << "round " << round << ": " << text::samples::hex(body);
        ASSERT_EQ(decodeResponseText(Text(body), matcher), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace velmora::http
