#include "text/Utf8Transcoder.h"

#include <string>

#include <gtest/gtest.h>

#include "text/Utf8Samples.h"

namespace velmora::text {
namespace {

using samples::encodeUtf8;
using samples::hex;
using samples::throughUtf16;

constexpr BestFit kModes[] = {BestFit::refused, BestFit::allowed};

const Text kLongAscii(40, 'a');  // long enough to be copied rather than converted with its neighbours

struct Case {
    const char* name;
    Text utf8;
    Text refused;  // GBK without best fit
    Text allowed;  // GBK with best fit
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Where the one-pass conversion splits its input matters only for malformed sequences next to ASCII.
const Case kCases[] = {
    {"empty", "", "", ""},
    {"ASCII only", kLongAscii + "<a href=\"/\">", kLongAscii + "<a href=\"/\">",
     kLongAscii + "<a href=\"/\">"},
    {"Chinese between copied ASCII runs", kLongAscii + "\xE4\xB8\xAD\xE6\x96\x87" + kLongAscii,
     kLongAscii + "\xD6\xD0\xCE\xC4" + kLongAscii, kLongAscii + "\xD6\xD0\xCE\xC4" + kLongAscii},
    {"euro sign", "\xE2\x82\xAC", "\x80", "\x80"},
    {"truncated sequence before a copied ASCII run", "\xE4\xB8" + kLongAscii, "?" + kLongAscii,
     "?" + kLongAscii},
    {"truncated sequence before a short ASCII gap",
     "\xE4\xB8"
     "ab\xE4\xB8\xAD",
     "?ab\xD6\xD0", "?ab\xD6\xD0"},
    {"truncated sequence at the end", kLongAscii + "\xF0\x9F\x98", kLongAscii + "?", kLongAscii + "?"},
    {"each byte of an encoded surrogate", "\xED\xA0\x80", "???", "???"},
    {"overlong zero is not a terminator",
     "\xC0\x80"
     "b",
     "??b", "??b"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????", "????"},
    {"character outside the BMP",
     "a\xF0\x9F\x98\x80"
     "b",
     "a?b", "a?b"},
    {"look-alike only with best fit", "x\xC2\xB2\xC2\xA5", "x??", "x2\xA3\xA4"},
    {"zero bytes are converted too", std::string("a\0\xE4\xB8\xAD", 5), std::string("a\0\xD6\xD0", 4),
     std::string("a\0\xD6\xD0", 4)},
};

class Utf8TranscoderCases : public testing::TestWithParam<Case> {};

TEST_P(Utf8TranscoderCases, GivesGbk) {
    const Case& c = GetParam();
    EXPECT_EQ(transcodeUtf8ToGbk(c.utf8, BestFit::refused), c.refused);
    EXPECT_EQ(transcodeUtf8ToGbk(c.utf8, BestFit::allowed), c.allowed);
    EXPECT_EQ(throughUtf16(c.utf8, BestFit::refused), c.refused) << "the UTF-16 route";
    EXPECT_EQ(throughUtf16(c.utf8, BestFit::allowed), c.allowed) << "the UTF-16 route";
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8TranscoderCases, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// Byte for byte what the route through UTF-16 gives, on random mixtures of valid and malformed text.
TEST(Utf8Transcoder, SameAsThroughUtf16OnGeneratedText) {
    samples::Utf8Sampler sampler(65001, true);
    for (int round = 0; round < 20000; ++round) {
        const Text utf8 = sampler.next();
        for (const BestFit mode : kModes) {
            ASSERT_EQ(transcodeUtf8ToGbk(utf8, mode), throughUtf16(utf8, mode))
                << "round " << round << ", best fit " << (mode == BestFit::allowed) << ": " << hex(utf8);
        }
    }
}

// Stretches far longer than the conversion's buffers, with and without ASCII between them.
TEST(Utf8Transcoder, SameAsThroughUtf16OnLongStretches) {
    samples::Utf8Sampler sampler(936);
    for (int round = 0; round < 20; ++round) {
        const Text utf8 = sampler.longChinese() + sampler.next() + sampler.longChinese() + "\xE4" +
                          sampler.longChinese() + kLongAscii + sampler.longChinese();
        for (const BestFit mode : kModes) {
            ASSERT_EQ(transcodeUtf8ToGbk(utf8, mode), throughUtf16(utf8, mode)) << "round " << round;
        }
    }
}

void expectSameAsThroughUtf16(const Text& utf8, const std::string& what) {
    for (const BestFit mode : kModes) {
        ASSERT_EQ(transcodeUtf8ToGbk(utf8, mode), throughUtf16(utf8, mode))
            << what << ", best fit " << (mode == BestFit::allowed);
    }
}

// Every BMP code point, surrogates included, each after a short and after a copied ASCII run so that it
// meets both kinds of boundary.
TEST(Utf8Transcoder, SameAsThroughUtf16ForEveryBmpCodePoint) {
    for (char32_t first = 0x80; first < 0x10000; first += 0x200) {
        Text utf8;
        for (char32_t c = first; c < first + 0x200; ++c) {
            utf8 += (c % 2 == 0 ? Text("x") : kLongAscii) + encodeUtf8(c);
        }
        expectSameAsThroughUtf16(utf8, "from U+" + hex(encodeUtf8(first)));
    }
}

// Every pair of a non-ASCII byte and any byte, and every three-byte prefix of a lead byte, each amid
// the text and at its very end, where the last stretch is flushed.
TEST(Utf8Transcoder, SameAsThroughUtf16ForEveryShortByteSequence) {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        Text utf8;
        for (int next = 0; next <= 0xFF; ++next) {
            const Text pair{static_cast<char>(lead), static_cast<char>(next)};
            utf8 += (next % 2 == 0 ? Text("x") : kLongAscii) + pair;
            expectSameAsThroughUtf16("a" + pair, "at the end: " + hex(pair));
        }
        expectSameAsThroughUtf16(utf8, "amid the text, lead " + hex(utf8.substr(1, 1)));
    }
    for (int lead = 0xE0; lead <= 0xF4; ++lead) {
        for (int second = 0x80; second <= 0xBF; ++second) {
            Text utf8;
            for (const int third : {0x00, 0x41, 0x7F, 0x80, 0xA0, 0xBF, 0xC2, 0xE4, 0xFF}) {
                const Text triple{static_cast<char>(lead), static_cast<char>(second),
                                  static_cast<char>(third)};
                utf8 += (third % 2 == 0 ? Text("x") : kLongAscii) + triple;
                expectSameAsThroughUtf16(kLongAscii + triple, "at the end: " + hex(triple));
            }
            expectSameAsThroughUtf16(utf8, "amid the text");
        }
    }
}

}  // namespace
}  // namespace velmora::text
