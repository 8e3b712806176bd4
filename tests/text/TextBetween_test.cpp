/*
 * Checks how textBetween cuts the bytes between a left and a right marker out of a text. Rows of a
 * table feed one parameterized test, which passes each row's fields straight to the function and
 * compares the result with the expected bytes; a separate test covers calls that leave parameters
 * out. A failed search and an empty section both expect an empty text, so the rows can't tell the
 * two apart.
 */
#include "text/TextBetween.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "text/GbkLiterals.h"

namespace velmora::text {
namespace {

// Must stay above kCases: objects in one source file are initialized in order of definition, and
// the rows copy and concatenate this one.
const Text kQuote(gbk::kQuotePlaceholder);
const Text kViewingSource = "\xB9\xDB\xBF\xB4\xC0\xB4\xD4\xB4";  // 观看来源 in GBK

struct Case {
    const char* name;
    Text text;
    Text left;
    Text right;
    // Empty means no start position was chosen, which the rows expect to search from the first
    // byte.
    std::optional<int> start;
    bool ignoreCase;
    Text expected;
};

// Markers spell a double quote as the placeholder while the text holds the real character: "href="
// + kQuote has to match href=" in the text, leaving u.html.
const Case kCases[] = {
    {"word between quotes via the placeholder", "title=\"word\" x", kQuote, kQuote, {}, false, "word"},
    {"placeholder inside a longer marker",
     "<a href=\"u.html\">",
     "href=" + kQuote,
     kQuote + ">",
     {},
     false,
     "u.html"},
    {"every placeholder is replaced", "x=\"\"y\"\"", kQuote + kQuote, kQuote + kQuote, {}, false, "y"},
    {"first left marker counts", "<b>1</b><b>2</b>", "<b>", "</b>", {}, false, "1"},
    {"right marker only before the left", "</b>x<b>y", "<b>", "</b>", {}, false, ""},
    {"adjacent markers", "<b></b>", "<b>", "</b>", {}, false, ""},
    {"missing left marker", "x</b>", "<b>", "</b>", {}, false, ""},
    {"missing right marker", "<b>x", "<b>", "</b>", {}, false, ""},
    {"empty text", "", "<b>", "</b>", {}, false, ""},
    {"markers are literal bytes", "a.*b(x)c", ".*b(", ")", {}, false, "x"},
    {"GBK markers", kViewingSource + "[1]\xB9\xDB", kViewingSource, "\xB9\xDB", {}, false, "[1]"},
    {"line feeds are ordinary bytes", "<b>a\r\nb</b>", "<b>", "</b>", {}, false, "a\r\nb"},
    {"empty left marker is found at the start", "ab>c", "", ">", {}, false, "ab"},
    // start is a 1-based byte position; below 1 means the first byte.
    {"start 1 is the first byte", "<b>1</b><b>2</b>", "<b>", "</b>", 1, false, "1"},
    {"start 0 is the first byte", "<b>1</b><b>2</b>", "<b>", "</b>", 0, false, "1"},
    {"negative start is the first byte", "<b>1</b><b>2</b>", "<b>", "</b>", -5, false, "1"},
    {"start past the first left marker", "<b>1</b><b>2</b>", "<b>", "</b>", 2, false, "2"},
    {"start on the left marker finds it", "<b>1</b><b>2</b>", "<b>", "</b>", 9, false, "2"},
    {"start one past the last left marker", "<b>1</b><b>2</b>", "<b>", "</b>", 10, false, ""},
    {"start beyond the text", "<b>1</b>", "<b>", "</b>", 100, false, ""},
    {"exact case by default", "<B>x</B>", "<b>", "</b>", {}, false, ""},
    {"ignoreCase applies to both markers", "<B>x</B>", "<b>", "</b>", {}, true, "x"},
    {"ignoreCase keeps the text's case", "<DIV>Ab</div>", "<div>", "</DIV>", {}, true, "Ab"},
    // 0x81 0x41 and 0x81 0x61 are two different Chinese characters, not one in two letter cases.
    {"ignoreCase leaves trail bytes alone", "\x81\x61<x>", "\x81\x41<", ">", {}, true, ""},
    {"ignoreCase with a Chinese marker", "\x81\x41<x>", "\x81\x41<", ">", {}, true, "x"},
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name instead of a dump of
// the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class TextBetweenCases : public testing::TestWithParam<Case> {};

TEST_P(TextBetweenCases, CutsOutTheSection) {
    const Case& c = GetParam();
    EXPECT_EQ(textBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected);
}

// GoogleTest accepts only letters, digits and underscores here and needs unique names, so two rows
// must not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, TextBetweenCases, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// The upper-case pair comes first so that the result shows which case rule applied: "2" when
// exact, "1" when ignored.
TEST(TextBetween, LeftOutParametersAreTheDefaults) {
    const Text text = "<B>1</B><b>2</b>";
    EXPECT_EQ(textBetween(text, "<b>", "</b>"), "2");
    EXPECT_EQ(textBetween(text, "<b>", "</b>", std::nullopt), "2");
    EXPECT_EQ(textBetween(text, "<b>", "</b>", {}, true), "1");
}

}  // namespace
}  // namespace velmora::text
