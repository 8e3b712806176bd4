#include "text/CodePage.h"

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "text/Utf8Samples.h"

namespace velmora::text {
namespace {

// The UTF-8 bytes of a u8 literal.
Text utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

struct TextCase {
    const char* name;
    Text input;
    Text expected;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

// Code page 936 here is Windows' table: 0x80 is the euro sign, 0xFF and the user-defined areas are
// private-use characters.
const TextCase kGbkToUtf8[] = {
    {"empty", "", ""},
    {"ASCII", "abc", "abc"},
    {"one Chinese character", "\xD6\xD0", utf8(u8"中")},
    {"euro sign", "\x80", utf8(u8"€")},
    // Three UTF-8 bytes for one GBK byte: more than twice the measure the buffer is sized by.
    {"run of euro signs", "\x80\x80\x80\x80\x80\x80\x80\x80", utf8(u8"€€€€€€€€")},
    {"0xFF", "\xFF", utf8(u8"\uF8F5")},
    {"user-defined area", "\xAA\xA1", utf8(u8"\uE000")},
    {"lone lead byte", "a\x81", utf8(u8"a\uFFFD")},
    {"stops at a zero byte", std::string("a\0b", 3), "a"},
};

const TextCase kUtf8ToGbk[] = {
    {"empty", "", ""},
    {"ASCII", "abc", "abc"},
    {"Chinese", utf8(u8"中文"), "\xD6\xD0\xCE\xC4"},
    {"euro sign", utf8(u8"€"), "\x80"},
    // Best fit allowed: a character GBK lacks may become a look-alike.
    {"best fit", utf8(u8"x²"), "x2"},
    {"character GBK lacks", utf8(u8"a😀b"), "a?b"},
    // Each byte of an invalid sequence becomes a replacement character. Read as GBK the bytes make
    // fewer characters, so the buffer sized by that measure must grow.
    {"invalid UTF-8", "\xC0\x80\xC0\x80", "????"},
    {"truncated sequence", "a\xE4\xB8", "a?"},
};

class GbkToUtf8 : public testing::TestWithParam<TextCase> {};
TEST_P(GbkToUtf8, Converts) {
    EXPECT_EQ(gbkToUtf8(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, GbkToUtf8, testing::ValuesIn(kGbkToUtf8));

class Utf8ToGbk : public testing::TestWithParam<TextCase> {};
TEST_P(Utf8ToGbk, Converts) {
    EXPECT_EQ(utf8ToGbk(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, Utf8ToGbk, testing::ValuesIn(kUtf8ToGbk));

struct ToUtf16Case {
    const char* name;
    Text input;
    std::optional<int> codePage;
    ByteBuffer expected;
};

void PrintTo(const ToUtf16Case& c, std::ostream* os) {
    *os << c.name;
}

const ToUtf16Case kMultiByteToUtf16[] = {
    {"UTF-8 by default", "ab", {}, {0x61, 0, 0x62, 0, 0, 0}},
    {"empty text is the terminator alone", "", {}, {0, 0}},
    {"explicit UTF-8", utf8(u8"é"), 65001, {0xE9, 0, 0, 0}},
    // The buffer has as many units as the text makes in GBK: "中" in UTF-8 reads as two GBK characters,
    // so one zero unit more follows the terminator.
    {"sized by the system code page", utf8(u8"中"), {}, {0x2D, 0x4E, 0, 0, 0, 0}},
    {"GBK", "\xD6\xD0\x80", 936, {0x2D, 0x4E, 0xAC, 0x20, 0, 0}},
    {"code page 0 is GBK", "\xD6\xD0", 0, {0x2D, 0x4E, 0, 0}},
    {"GBK bytes read as UTF-8", "\xD6\xD0", {}, {0xFD, 0xFF, 0xFD, 0xFF, 0, 0}},
    {"Windows-1252", "\xE9", 1252, {0xE9, 0, 0, 0}},
    {"unknown code page", "ab", 12345, {}},
};

class MultiByteToUtf16 : public testing::TestWithParam<ToUtf16Case> {};
TEST_P(MultiByteToUtf16, Converts) {
    const ToUtf16Case& c = GetParam();
    EXPECT_EQ(c.codePage ? multiByteToUtf16(c.input, *c.codePage) : multiByteToUtf16(c.input), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, MultiByteToUtf16, testing::ValuesIn(kMultiByteToUtf16));

struct FromUtf16Case {
    const char* name;
    ByteBuffer input;
    std::optional<int> codePage;
    Text expected;
};

void PrintTo(const FromUtf16Case& c, std::ostream* os) {
    *os << c.name;
}

const FromUtf16Case kUtf16ToMultiByte[] = {
    {"GBK by default",
     {0x2D, 0x4E, 0x61, 0, 0, 0},
     {},
     "\xD6\xD0"
     "a"},
    {"UTF-8", {0x2D, 0x4E, 0, 0}, 65001, utf8(u8"中")},
    {"stops at the first zero unit", {0x61, 0, 0, 0, 0x62, 0, 0, 0}, {}, "a"},
    {"no terminator: reads to the end", {0x61, 0, 0x62, 0}, {}, "ab"},
    {"odd last byte ignored", {0x61, 0, 0x62}, {}, "a"},
    {"empty", {}, 65001, ""},
    {"best fit allowed", {0xB2, 0x00, 0, 0}, {}, "2"},
    // One "?" in GBK, four bytes in UTF-8: more than twice the system code page's measure.
    {"outside the BMP to UTF-8", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}, 65001, utf8(u8"😀")},
    {"unpaired surrogate to UTF-8", {0x61, 0, 0x00, 0xD8, 0, 0}, 65001, utf8(u8"a\uFFFD")},
};

class Utf16ToMultiByte : public testing::TestWithParam<FromUtf16Case> {};
TEST_P(Utf16ToMultiByte, Converts) {
    const FromUtf16Case& c = GetParam();
    EXPECT_EQ(c.codePage ? utf16ToMultiByte(c.input, *c.codePage) : utf16ToMultiByte(c.input), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Table, Utf16ToMultiByte, testing::ValuesIn(kUtf16ToMultiByte));

TEST(GbkToUtf16, TerminatorUnlessDropped) {
    struct Row {
        Text input;
        ByteBuffer terminated;
        ByteBuffer dropped;
    };
    const Row rows[] = {
        {"ab", {0x61, 0, 0x62, 0, 0, 0}, {0x61, 0, 0x62, 0}},
        {"", {}, {}},
        {"\xD6\xD0\x80", {0x2D, 0x4E, 0xAC, 0x20, 0, 0}, {0x2D, 0x4E, 0xAC, 0x20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(gbkToUtf16(row.input), row.terminated);
        EXPECT_EQ(gbkToUtf16(row.input, false), row.terminated);
        EXPECT_EQ(gbkToUtf16(row.input, true), row.dropped);
    }
}

const FromUtf16Case kUtf16ToGbk[] = {
    {"odd last byte ignored", {0x61, 0, 0x62, 0, 0x63}, {}, "ab"},
    {"stops at a zero unit", {0x61, 0, 0, 0, 0x62, 0}, {}, "a"},
    {"no terminator needed", {0x2D, 0x4E, 0xAC, 0x20}, {}, "\xD6\xD0\x80"},
    {"empty", {}, {}, ""},
    {"single byte", {0x61}, {}, ""},
    // No best fit: what GBK lacks becomes "?", never a look-alike.
    {"no best fit for superscript two", {0xB2, 0x00}, {}, "?"},
    {"no best fit for yen sign", {0xA5, 0x00}, {}, "?"},
    {"outside the BMP", {0x3D, 0xD8, 0x00, 0xDE}, {}, "?"},
    {"unpaired surrogate", {0x00, 0xD8, 0x61, 0}, {}, "?a"},
};

class Utf16ToGbk : public testing::TestWithParam<FromUtf16Case> {};
TEST_P(Utf16ToGbk, Converts) {
    EXPECT_EQ(utf16ToGbk(GetParam().input), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, Utf16ToGbk, testing::ValuesIn(kUtf16ToGbk));

// Valid GBK: ASCII without the zero byte, the euro sign, and every lead byte 0x81-0xFE with every trail
// byte 0x40-0xFE but 0x7F.
Text randomGbk(std::mt19937& random, std::size_t characters) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Text text;
    for (std::size_t i = 0; i < characters; ++i) {
        switch (pick(0, 3)) {
            case 0:
                text.push_back(static_cast<char>(pick(0x01, 0x7F)));
                break;
            case 1:
                text.push_back('\x80');
                break;
            default: {
                text.push_back(static_cast<char>(pick(0x81, 0xFE)));
                int trail = pick(0x40, 0xFD);
                text.push_back(static_cast<char>(trail >= 0x7F ? trail + 1 : trail));
            }
        }
    }
    return text;
}

TEST(CodePageRoundTrip, GbkThroughUtf8AndUtf16IsUnchanged) {
    std::mt19937 random(936);
    for (int round = 0; round < 2000; ++round) {
        const Text text = randomGbk(random, round % 64);
        ASSERT_EQ(utf8ToGbk(gbkToUtf8(text)), text) << "round " << round;
        ASSERT_EQ(utf16ToGbk(gbkToUtf16(text)), text) << "round " << round;
    }
}

// utf8ToGbk converts in one pass; it gives what its definition through the two UTF-16 routines gives,
// on valid, malformed and zero-carrying text.
TEST(Utf8ToGbk, SameAsThroughUtf16Buffers) {
    samples::Utf8Sampler sampler(1252, true);
    for (int round = 0; round < 5000; ++round) {
        const Text text = round % 100 == 0 ? sampler.longChinese() + sampler.next() : sampler.next();
        ASSERT_EQ(utf8ToGbk(text), utf16ToMultiByte(multiByteToUtf16(text), kGbkCodePage))
            << "round " << round << ": " << samples::hex(text);
    }
}

// Each thread keeps its own converters; conversions on several threads at once must not disturb each
// other (the sanitizer build watches this too).
TEST(CodePageThreads, ConcurrentConversionsStayCorrect) {
    std::vector<Text> failures(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([t, &failures] {
            std::mt19937 random(static_cast<std::uint32_t>(t));
            for (int round = 0; round < 300 && failures[t].empty(); ++round) {
                const Text text = randomGbk(random, 50);
                if (utf8ToGbk(gbkToUtf8(text)) != text || utf16ToGbk(gbkToUtf16(text)) != text) {
                    failures[t] = text;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Text& failure : failures) {
        EXPECT_EQ(failure, "");
    }
}

}  // namespace
}  // namespace velmora::text
