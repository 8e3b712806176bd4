// textBetween and allTextsBetween on random text and markers. textBetween is held to a plain
// std::string search, or when ignoring case to the byte-by-byte folding scan; allTextsBetween's literal
// scanner to the PCRE2 pattern it stands for.
//
// Input: flags, left marker, right marker, text. Flags: bit 0 ignoreCase, bit 1 pass a start position
// taken from bits 2-7.

#include <cstdint>

#include "CaseFoldReference.h"
#include "RegexReference.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "text/GbkLiterals.h"
#include "text/TextBetween.h"

namespace {

using velmora::Text;
using velmora::TextArray;
using velmora::fuzz::check;

Text withQuotes(const Text& marker) {
    const std::string_view placeholder = velmora::gbk::kQuotePlaceholder;
    Text out;
    std::size_t done = 0;
    for (std::size_t at; (at = marker.find(placeholder, done)) != Text::npos;
         done = at + placeholder.size()) {
        out.append(marker, done, at - done).push_back('"');
    }
    return out.append(marker, done);
}

// The first left at or after from, then the first right after it; empty when either is missing.
Text expectedBetween(const Text& text, const Text& left, const Text& right, std::size_t from,
                     bool ignoreCase) {
    const auto find = [ignoreCase](const Text& haystack, const Text& needle, std::size_t at) {
        return ignoreCase ? velmora::text::reference::findIgnoringCaseByScan(haystack, needle, at)
                          : (at > haystack.size() ? Text::npos : haystack.find(needle, at));
    };
    const std::size_t leftAt = find(text, left, from);
    if (leftAt == Text::npos) {
        return {};
    }
    const std::size_t begin = leftAt + left.size();
    const std::size_t end = find(text, right, begin);
    return end == Text::npos ? Text() : text.substr(begin, end - begin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 3);
    const Text& left = in.field(0);
    const Text& right = in.field(1);
    const Text& text = in.field(2);
    const bool ignoreCase = in.flag(0);
    const std::optional<int> start =
        in.flag(1) ? std::optional<int>(static_cast<int>(in.flags() >> 2) - 8) : std::nullopt;

    const Text between = velmora::text::textBetween(text, left, right, start, ignoreCase);
    const std::size_t from = start && *start >= 1 ? static_cast<std::size_t>(*start) - 1 : 0;
    const Text leftMarker = withQuotes(left);
    const Text rightMarker = withQuotes(right);
    check(between == expectedBetween(text, leftMarker, rightMarker, from, ignoreCase),
          ignoreCase ? "textBetween ignoring case differs from the folding scan"
                     : "textBetween differs from find",
          between);

    // The reference's lookbehind cannot be longer than PCRE2 allows; real markers are far shorter.
    if (left.size() > 1000) {
        return 0;
    }
    TextArray found{"stale entry"};
    const int count = velmora::text::allTextsBetween(text, left, right, found);
    check(count == static_cast<int>(found.size()), "allTextsBetween count differs from its results");
    for (const Text& entry : found) {
        check(entry.find('\n') == Text::npos, "allTextsBetween entry crosses a line feed", entry);
    }
    TextArray expected;
    velmora::text::reference::CompiledPattern pattern(velmora::text::reference::betweenPattern(left, right),
                                                      true);
    if (pattern.valid()) {
        pattern.scan(text, expected);
        check(found == expected, "allTextsBetween differs from its regular expression");
    }
    return 0;
}
