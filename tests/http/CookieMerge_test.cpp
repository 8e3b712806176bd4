/*
 * Checks how newly received cookie items are merged into the cookie text already held, together
 * with the small helpers for names, duplicates and positions. Fixed cases spell out the rules one
 * at a time. Then random texts go through both mergeCookies and modelMerge, a plain quadratic
 * version of the same rules, and the results must be equal. mergeCookies changes both of its
 * arguments, so the tests work on copies and keep the inputs for comparison and messages.
 */
#include "http/CookieMerge.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "http/TestNames.h"

namespace velmora::http {
namespace {

struct MergeCase {
    const char* name;
    Text cookies;
    Text received;
    Text merged;
    // The received text loses its spaces but keeps deleted and repeated items, since those are
    // dropped from the merge alone.
    Text receivedAfter;
};

// In the first row b=3 and c=4 come first, then a=1 because its name was not received. The old b=2
// gives way to b=3.
const MergeCase kMergeCases[] = {
    {"received first, then old ones not set again", "a=1; b=2", "b=3; c=4", "b=3; c=4; a=1", "b=3;c=4"},
    {"deleted hides the old one and itself", "a=1; b=2", "a=deleted", "b=2", "a=deleted"},
    {"spaces anywhere are removed", "x = 1; y=a b", "", "x=1; y=ab", ""},
    {"names are case-sensitive", "A=1", "a=2", "a=2; A=1", "a=2"},
    {"repeated old item kept once", "a=1; a=1", "", "a=1", ""},
    {"first of several old items with one name", "a=1; a=2", "", "a=1", ""},
    {"two empty texts", "", "", "", ""},
    {"item without = is named by its whole text", "flag; b=2", "flag", "flag; b=2", "flag"},
    {"received into an empty cookie text", "", "b=3; c=4", "b=3; c=4", "b=3;c=4"},
    {"repeated received items dropped", "", "a=1;a=1", "a=1", "a=1;a=1"},
    {"value ending in =deleted only when the whole suffix matches", "a=undeleted", "", "a=undeleted", ""},
    // An empty item from a trailing separator is kept once, written with its separator.
    {"empty item survives once", "a=1;;", "", "a=1; ", ""},
};

class MergeCookies : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeCookies, ChangesBothTextsAndReturnsTheMerge) {
    const MergeCase& c = GetParam();
    Text cookies = c.cookies;
    Text received = c.received;
    const Text result = mergeCookies(cookies, received);
    EXPECT_EQ(cookies, c.merged);
    EXPECT_EQ(result, c.merged);
    EXPECT_EQ(received, c.receivedAfter);
}

// GoogleTest wants each case name to be unique within the suite, so the names must still differ
// after caseName.
INSTANTIATE_TEST_SUITE_P(Cases, MergeCookies, testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(CookieName, TakesThePartBeforeTheFirstEqualsSignTrimmed) {
    EXPECT_EQ(cookieName("  sid = a=b "), "sid");
    EXPECT_EQ(cookieName(" flag "), "flag");
    EXPECT_EQ(cookieName("=v"), "");
    EXPECT_EQ(cookieName(""), "");
}

TEST(ContainsCookieName, ComparesNamesExactly) {
    const TextArray items{"a=1", " b =2", "c"};
    EXPECT_TRUE(containsCookieName(items, "b"));
    EXPECT_TRUE(containsCookieName(items, "c"));
    EXPECT_FALSE(containsCookieName(items, "A"));
    // An empty list holds no name, not even the empty one.
    EXPECT_FALSE(containsCookieName({}, ""));
}

TEST(RemoveDuplicateItems, KeepsTheFirstOfEachPieceInOrder) {
    EXPECT_EQ(removeDuplicateItems("b; a; b; c; a", "; "), "b; a; c");
    EXPECT_EQ(removeDuplicateItems("x", "; "), "x");
    EXPECT_EQ(removeDuplicateItems("", "; "), "");
    // The pieces are "a", "", "a" and "". The first two are kept, and joining them leaves the
    // separator at the end.
    EXPECT_EQ(removeDuplicateItems("a||a|", "|"), "a|");  // the empty piece is a piece like any other
}

// The merge as first written, comparing every item with every other: the model the hashed lookups must
// match on every input. It splits, names and looks up items by itself, so that a fault in the code's own
// helpers shows here too.
TextArray splitAll(const Text& text, const Text& separator) {
    TextArray pieces;
    // Empty text gives no pieces, while a trailing separator gives an empty last one: "a;" is "a"
    // and "". The separator must not be empty, because find would then return start each time and
    // the loop would not end.
    for (std::size_t start = 0; !text.empty();) {
        const std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == Text::npos ? Text::npos : at - start));
        if (at == Text::npos) {
            break;
        }
        start = at + separator.size();
    }
    return pieces;
}

// The part before the first '=', without the spaces around it.
Text modelName(const Text& item) {
    // Without '=' find gives npos, and the whole item is the name.
    Text name = item.substr(0, item.find('='));
    const std::size_t first = name.find_first_not_of(' ');
    if (first == Text::npos) {
        return {};
    }
    // For "  sid " the first letter is at 2 and the last at 4, so three characters are taken.
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool modelHasName(const TextArray& items, const Text& name) {
    for (const Text& item : items) {
        if (modelName(item) == name) {
            return true;
        }
    }
    return false;
}

bool modelHasItem(const TextArray& items, const Text& piece) {
    for (const Text& item : items) {
        if (item == piece) {
            return true;
        }
    }
    return false;
}

Text modelRemoveDuplicates(const Text& text, const Text& separator) {
    // Keeps the empty separator away from splitAll, which cannot end on one. The text comes back
    // unchanged.
    if (separator.empty()) {
        return text;
    }
    TextArray kept;
    for (const Text& piece : splitAll(text, separator)) {
        if (!modelHasItem(kept, piece)) {
            kept.push_back(piece);
        }
    }
    Text out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += (i > 0 ? separator : "") + kept[i];
    }
    return out;
}

Text modelMerge(Text cookies, Text received) {
    // Spaces go before the split, so they vanish inside values too: "y=a b" becomes "y=ab".
    std::erase(cookies, ' ');
    std::erase(received, ' ');
    // Received items are all taken, even two with the same name and different values.
    TextArray items = splitAll(received, ";");
    for (const Text& item : splitAll(cookies, ";")) {
        // The list grows as old items are added, so an old item also blocks later ones of its
        // name: "a=1; a=2" leaves a=1.
        if (!modelHasName(items, modelName(item))) {
            items.push_back(item);
        }
    }
    Text merged;
    for (const Text& item : items) {
        // Deleted items are dropped only now, because "a=deleted" must first keep the old "a=1"
        // out. The '=' is part of the eight characters compared, so "a=undeleted" stays.
        if (!(item.size() >= 8 && item.ends_with("=deleted"))) {
            merged += item + "; ";
        }
    }
    // Takes off the last separator. For "a=1;;" the items are "a=1" and one empty item, giving
    // "a=1; ; " and after the cut "a=1; ".
    if (merged.size() >= 2) {
        merged.resize(merged.size() - 2);
    }
    // Compares whole items, not names: a received "a=1;a=1" shrinks to "a=1".
    return modelRemoveDuplicates(merged, "; ");
}

// Short texts from a few pieces, so that names, items and "=deleted" endings repeat often.
Text randomCookieText(std::mt19937& random) {
    static const char* const kPieces[] = {"a",  "b", "A",        "=",         "1", ";",
                                          "; ", " ", "=deleted", "x=deleted", ""};
    std::uniform_int_distribution<std::size_t> length(0, 12);
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    Text text;
    for (std::size_t i = length(random); i > 0; --i) {
        text += kPieces[piece(random)];
    }
    return text;
}

TEST(MergeCookies, MatchesTheItemByItemModelOnRandomTexts) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(20261214);
    for (int round = 0; round < 50000; ++round) {
        const Text cookiesBefore = randomCookieText(random);
        const Text receivedBefore = randomCookieText(random);
        Text cookies = cookiesBefore;
        Text received = receivedBefore;
        mergeCookies(cookies, received);
        ASSERT_EQ(cookies, modelMerge(cookiesBefore, receivedBefore))
            << "cookies \"" << cookiesBefore << "\", received \"" << receivedBefore << "\"";
        // "a" and "=deleted" occur inside items, so they cut the text at unusual places. The empty
        // separator must give the text back unchanged.
        for (const Text separator : {"; ", ";", "a", "=deleted", ""}) {
            ASSERT_EQ(removeDuplicateItems(receivedBefore, separator),
                      modelRemoveDuplicates(receivedBefore, separator))
                << "text \"" << receivedBefore << "\", separator \"" << separator << "\"";
        }
    }
}

TEST(IndexOfItem, CountsFromOne) {
    const TextArray items{"a", "b", "a"};
    // The first of two equal items counts. Positions start at 1, and -1 stands for not found.
    EXPECT_EQ(indexOfItem(items, "a"), 1);
    EXPECT_EQ(indexOfItem(items, "b"), 2);
    EXPECT_EQ(indexOfItem(items, "B"), -1);
    EXPECT_EQ(indexOfItem({}, ""), -1);
}

}  // namespace
}  // namespace velmora::http
