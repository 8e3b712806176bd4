/*
 * Holds findIgnoringCase to the rule that single-byte letters of the marker match in either case,
 * while both bytes of its double-byte characters must match exactly. A table of small cases fixes
 * the expected offsets for the function and for the byte-by-byte reference. The reference then
 * serves as the judge for random inputs and for long repetitive markers, where no offsets are
 * written down.
 */
#include "text/CaseFoldedFind.h"

#include <array>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "CaseFoldReference.h"

namespace velmora::text {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// from and expected are byte offsets into the whole haystack, so expected is not relative to from:
// searching "ab-AB" for "Ab" from 1 gives 3.
struct Case {
    const char* name;
    std::string haystack;
    std::string needle;
    std::size_t from;
    std::size_t expected;
};

// 0x81-0xFE start a double-byte character; the byte after one is its trail, which may look like a letter.
const auto kCases = std::to_array<Case>({
    {"letters fold both ways", "xABcd", "abC", 0, 1},
    {"digits and punctuation compare exactly", "<DIV class=a1>", "<div CLASS=A1>", 0, 0},
    // '@' '[' '`' '{' are 0x20 apart like letter cases but are not letters.
    {"at sign and backquote do not fold", "x@y", "x`y", 0, kNone},
    {"brackets and braces do not fold", "x[y", "x{y", 0, kNone},
    {"a trail letter compares exactly", "\x81\x61<", "\x81\x41<", 0, kNone},
    {"a trail letter matches itself", "\x81\x41<", "\x81\x41<", 0, 0},
    {"a trail letter inside the marker compares exactly", "X\xD6\x61", "x\xD6\x41", 0, kNone},
    {"a trail letter inside the marker matches itself", "X\xD6\x41", "x\xD6\x41", 0, 0},
    {"the letter after a whole character folds", "X\xD6\xD0y", "x\xD6\xD0Y", 0, 0},
    {"the letter after two lead-range bytes folds", "\x81\x82\x41", "\x81\x82\x61", 0, 0},
    {"the letter after three lead-range bytes is a trail", "\x81\x82\x83\x61", "\x81\x82\x83\x41", 0, kNone},
    {"a lone lead byte ends the marker", "A\x81", "a\x81", 0, 0},
    // The text's own pairs do not matter: a marker may start on a trail byte of the text.
    {"a marker letter may match a trail byte of the text", "\x81\x61", "A", 0, 1},
    {"the marker starts inside the text's run of lead bytes", "\x81\x81\x81\x41", "\x81\x41", 0, 2},
    {"inside the run the marker's own pairs decide", "\x81\x81\x81\x61", "\x81\x41", 0, kNone},
    {"a head of lead bytes that differs", "\x82\x41\x81\x41", "\x81\x41", 0, 2},
    {"a near miss before the occurrence", "AAAB", "aab", 0, 1},
    {"repeated trail letters", "\x81\x61\x81\x41\x81\x61\x81\x41", "\x81\x41\x81\x61", 0, 2},
    {"a marker without letters compares exactly", "\xD6\xD0\xCE\xC4", "\xCE\xC4", 0, 2},
    {"from skips an earlier occurrence", "ab-AB", "Ab", 1, 3},
    {"from on the occurrence", "ab-AB", "Ab", 3, 3},
    {"from past the last occurrence", "ab-AB", "Ab", 4, kNone},
    {"from beyond the end", "ab", "a", 3, kNone},
    {"an empty marker is found at from", "ab", "", 2, 2},
    {"a marker longer than the text", "ab", "abc", 0, kNone},
    {"a marker ending in its pivot", "\x81\x81x\x81X", "\x81X", 0, 3},
});

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw contents.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class CaseFoldedFindCases : public testing::TestWithParam<Case> {};

TEST_P(CaseFoldedFindCases, FindsTheFirstFoldedOccurrence) {
    const Case& c = GetParam();
    EXPECT_EQ(findIgnoringCase(c.haystack, c.needle, c.from), c.expected);
    // The reference must meet the same table, since the tests below take its answer as the
    // expected one.
    EXPECT_EQ(reference::findIgnoringCaseByScan(c.haystack, c.needle, c.from), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CaseFoldedFindCases, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        // GoogleTest does not accept spaces in a test name, so "from beyond the end" becomes
        // from_beyond_the_end. Names that differ only in punctuation would collide. The cast is
        // needed because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// Random texts over few bytes, so that letters, their other case, look-alike punctuation, lead bytes
// and trail letters meet often; markers are random or cut from the text with some letters' case flipped.
TEST(CaseFoldedFind, AgreesWithTheByteScan) {
    // '@' and '`' differ by 0x20 just as 'A' and 'a' do; 0x80 and 0xFF lie just outside the
    // lead-byte range 0x81-0xFE.
    const std::string_view alphabet = "aAbB@`\x81\x82\xD6\x80\xFF";
    std::mt19937 random(13);
    // The bound n is included, so index draws pass size() - 1; the container must not be empty
    // there, or the subtraction would wrap.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(random); };
    const auto randomText = [&](std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) {
            text.push_back(alphabet[pick(alphabet.size() - 1)]);
        }
        return text;
    };
    for (int round = 0; round < 200000; ++round) {
        const std::string haystack = randomText(pick(40));
        std::string needle;
        // Purely random markers seldom occur in the text once they are longer than a few bytes, so
        // odd rounds cut theirs from it.
        if (round % 2 == 0 || haystack.empty()) {
            needle = randomText(pick(6));
        } else {
            const std::size_t at = pick(haystack.size() - 1);
            // substr clips at the end of the text: with 10 bytes and at = 8, a drawn length of 12
            // yields 2 bytes. A drawn length of 0 gives an empty marker.
            needle = haystack.substr(at, pick(12));
            for (char& c : needle) {
                if ((c == 'a' || c == 'b' || c == 'A' || c == 'B') && pick(1) == 1) {
                    // Flipping bit 0x20 turns 'A' (0x41) into 'a' (0x61) and back. Trail bytes are
                    // flipped too, which makes near misses: a marker cut as 0x81 0x41 and flipped
                    // to 0x81 0x61 no longer matches where it was cut.
                    c = static_cast<char>(c ^ 0x20);
                }
            }
        }
        // Reaches one past the end of the text, where even an empty marker is not found; at
        // exactly the end only an empty one is.
        const std::size_t from = pick(haystack.size() + 1);
        const std::size_t expected = reference::findIgnoringCaseByScan(haystack, needle, from);
        const std::size_t found = findIgnoringCase(haystack, needle, from);
        if (found != expected) {
            ADD_FAILURE() << "haystack " << testing::PrintToString(haystack) << " needle "
                          << testing::PrintToString(needle) << " from " << from << ": " << found
                          << " instead of " << expected;
            // Stops at the first mismatch, so one defect does not report thousands of rounds.
            return;
        }
    }
}

// Long markers whose key repeats with a short period, where a search that restarts at every candidate
// would take marker length times text length; the results must still match.
TEST(CaseFoldedFind, LongPeriodicMarkers) {
    // unit is repeated to form the marker and textUnit to form the text; ending is a tail that
    // breaks the period.
    struct Long {
        const char* name;
        std::string unit;
        std::string textUnit;
        std::string ending;
    };
    const auto cases = std::to_array<Long>({
        {"letters", "A", "a", "b"},
        {"trail letters", "\x81\x41", "\x81\x41", "\x81\x61"},
        {"trail letters against the other case", "\x81\x41", "\x81\x61", ""},
        {"letters after whole characters", "\xD6\xD0\x41", "\xD6\xD0\x61", "x"},
    });
    for (const Long& c : cases) {
        SCOPED_TRACE(c.name);
        std::string needle;
        std::string text;
        for (int i = 0; i < 300; ++i) {
            needle += c.unit;
        }
        for (int i = 0; i < 2000; ++i) {
            text += c.textUnit;
        }
        const std::string withEnding = needle + c.ending;
        const std::string textWithEnding = text + c.ending;
        // The pairs give a plain periodic search, a marker whose ending the text lacks, and one
        // whose ending stands only at the text's end. For "letters" from 0 these give offset 0, no
        // match after near misses of 300 bytes, and 2000 - 300 = 1700. An empty ending makes the
        // three pairs equal.
        for (const auto& [hay, pattern] :
             {std::pair{text, needle}, std::pair{text, withEnding}, std::pair{textWithEnding, withEnding}}) {
            EXPECT_EQ(findIgnoringCase(hay, pattern, 0), reference::findIgnoringCaseByScan(hay, pattern, 0));
            // Starting at 7 falls inside a two- or three-byte unit: for the plain pair "trail
            // letters" first matches at 8 and "letters after whole characters" at 9.
            EXPECT_EQ(findIgnoringCase(hay, pattern, 7), reference::findIgnoringCaseByScan(hay, pattern, 7));
        }
    }
}

}  // namespace
}  // namespace velmora::text
