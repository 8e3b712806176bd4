#include <cctype>
#include <iterator>
#include <random>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "RegexReference.h"
#include "text/TextBetween.h"

namespace velmora::text {
namespace {

struct Case {
    const char* name;
    Text text;
    Text left;
    Text right;
    TextArray expected;
};

const Case kCases[] = {
    {"two entries in text order", "<b>one</b><b>two</b>", "<b>", "</b>", {"one", "two"}},
    {"pattern characters are literal", "x.(?*a+[1]*?y.(?*b+[2]*?", ".(?*", "+[", {"a", "b"}},
    {"dot marker does not match any byte", "xAyaByx.Cy", "x.", "y", {"C"}},
    {"backslash-E in a marker is literal", "a\\E(b)\\Ez", "\\E(", ")\\E", {"b"}},
    {"backslash at the end of a marker", "a\\b\\c", "a\\", "\\", {"b"}},
    {"nothing found", "abc", "<", ">", {}},
    {"adjacent markers give an empty entry", "[]", "[", "]", {""}},
    // After an empty entry, the next one may start at the same place only if it is not empty (Perl's //g
    // rule), so it runs on to the following right marker.
    {"after an empty entry the next is not empty", "[]x[y]", "[", "]", {"", "]x[y"}},
    {"shortest run wins", "(a)b)", "(", ")", {"a"}},
    {"a line feed between the markers hides the entry", "<a\nb>", "<", ">", {}},
    {"carriage return is an ordinary byte", "<a\r\nb><c\r>", "<", ">", {"c\r"}},
    {"right marker may start with the line feed", "<a\n>", "<", "\n>", {"a"}},
    // Markers are looked at, not consumed: the right marker of one entry is the left of the next.
    {"markers shared between entries", "|a|b|c|", "|", "|", {"a", "b", "c"}},
    {"matches do not overlap", "<<a>>", "<", ">", {"<a"}},
    {"empty entry then a longer one at the same place", "abb", "a", "b", {"", "b"}},
    {"empty markers match everywhere", "ab", "", "", {"", "a", "", "b", ""}},
    {"empty left marker", "ab>c>", "", ">", {"ab", "", ">c", ""}},
    {"empty right marker", "<ab<", "<", "", {"", "a", ""}},
    {"left marker at the very end", "ab<", "<", "", {""}},
    {"right marker before left is not used", ">x<y>", "<", ">", {"y"}},
    {"GBK bytes pass through", "\xD6\xD0[\xCE\xC4]\xD6\xD0", "[", "]", {"\xCE\xC4"}},
    {"zero bytes are ordinary", std::string("<a\0b>", 5), "<", ">", {std::string("a\0b", 3)}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AllTextsBetweenCases : public testing::TestWithParam<Case> {};

TEST_P(AllTextsBetweenCases, FindsTheEntries) {
    const Case& c = GetParam();
    TextArray results{"left over", "from before"};
    EXPECT_EQ(allTextsBetween(c.text, c.left, c.right, results), static_cast<int>(c.expected.size()));
    EXPECT_EQ(results, c.expected);
}

// The cases pin the regular expression's meaning as much as the scanner's.
TEST_P(AllTextsBetweenCases, RegexAgrees) {
    const Case& c = GetParam();
    TextArray results;
    reference::regexTextsBetween(c.text, c.left, c.right, results);
    EXPECT_EQ(results, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AllTextsBetweenCases, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

// The scanner's results only hold if PCRE2's "." stops at "\n" alone.
TEST(AllTextsBetweenRegex, LibraryNewlineIsLineFeed) {
    std::uint32_t newline = 0;
    pcre2_config(PCRE2_CONFIG_NEWLINE, &newline);
    EXPECT_EQ(newline, static_cast<std::uint32_t>(PCRE2_NEWLINE_LF));
}

// Random texts and markers over a small alphabet, so that markers, near misses, line feeds and the
// quoting characters meet often. The literal scanner must give what the regular expression gives.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Up to maxLength bytes drawn from alphabet.
    Text text(std::string_view alphabet, std::size_t maxLength) {
        Text result(pick(maxLength + 1), '\0');
        for (char& c : result) {
            c = alphabet[pick(alphabet.size())];
        }
        return result;
    }

    // Up to count fragments drawn from fragments.
    Text joined(std::span<const std::string_view> fragments, std::size_t count) {
        Text result;
        for (std::size_t i = pick(count + 1); i > 0; --i) {
            result += fragments[pick(fragments.size())];
        }
        return result;
    }

    std::size_t pick(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }

private:
    std::mt19937 random_;
};

struct Alphabet {
    const char* name;
    std::string_view textBytes;
    std::string_view markerBytes;
};

const Alphabet kAlphabets[] = {
    {"two letters", "ab", "ab"},
    {"tags and lines", "<a>/\n\r b", "<a>/\n"},
    {"pattern characters", "\\E.*(Q)a", "\\E.*(Q"},
    {"double-byte text", "\xD6\xD0\xCE\xC4\"<>a", "\xD6\xD0\xCE\""},
};

TEST(AllTextsBetweenDifferential, MatchesTheRegexOnGeneratedInputs) {
    Generator generate(20240611);
    for (const Alphabet& alphabet : kAlphabets) {
        SCOPED_TRACE(alphabet.name);
        for (int round = 0; round < 4000; ++round) {
            const Text text = generate.text(alphabet.textBytes, 40);
            const Text left = generate.text(alphabet.markerBytes, 3);
            const Text right = generate.text(alphabet.markerBytes, 3);
            TextArray expected;
            reference::regexTextsBetween(text, left, right, expected);
            TextArray actual;
            const int count = allTextsBetween(text, left, right, actual);
            ASSERT_EQ(actual, expected)
                << "text \"" << text << "\" left \"" << left << "\" right \"" << right << "\"";
            ASSERT_EQ(count, static_cast<int>(actual.size()));
        }
    }
}

// Page-like lines of whole markers and near misses: the scanner skips ahead line by line, which short
// texts rarely test.
TEST(AllTextsBetweenDifferential, MatchesTheRegexOnPageLikeLines) {
    static constexpr std::string_view kFragments[] = {"<a href=\"", "<a title=\"", "\">",  "\"", ">",
                                                      "</a>",       "</a",         "<li>", "x",  "\xD6\xD0",
                                                      "\r\n",       "\n",          " "};
    static constexpr std::string_view kMarkers[] = {"<a href=\"", "\">", "</a>", "\"", "<li>", "\n<li>"};
    Generator generate(7);
    for (int round = 0; round < 3000; ++round) {
        const Text text = generate.joined(kFragments, 120);
        const Text left(kMarkers[generate.pick(std::size(kMarkers))]);
        const Text right(kMarkers[generate.pick(std::size(kMarkers))]);
        TextArray expected;
        reference::regexTextsBetween(text, left, right, expected);
        TextArray actual;
        allTextsBetween(text, left, right, actual);
        ASSERT_EQ(actual, expected) << "text \"" << text << "\" left \"" << left << "\" right \"" << right
                                    << "\"";
    }
}

}  // namespace
}  // namespace velmora::text
