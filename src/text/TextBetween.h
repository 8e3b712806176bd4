#pragma once

// The two routines every page is taken apart with: cutting out the text between literal markers. Both
// work on bytes; a marker can match starting on the second byte of a double-byte character, exactly as
// a byte-wise regular expression would. They keep no state and may run on several threads at once.

#include <optional>

#include "text/Text.h"

namespace velmora::text {

// The bytes between the first occurrence of left (searched from the 1-based byte position start; absent
// or below 1 means the first byte) and the next occurrence of right after it. In both markers the quote
// placeholder (gbk::kQuotePlaceholder) stands for '"'. ignoreCase folds ASCII letters only, and never a
// marker's trail byte, so a Chinese marker still matches only its own characters; like the exact search
// it takes time linear in text and marker (findIgnoringCase). An empty marker is found where its search
// begins. Empty when either marker is missing, and also when they are adjacent.
Text textBetween(const Text& text, const Text& left, const Text& right, std::optional<int> start = {},
                 bool ignoreCase = false);

// Every text that is preceded by left and followed by right within one line, as the regular expression
// "(?<=\Qleft\E).*?(?=\Qright\E)" (no options: "." excludes only "\n", letters are case-sensitive) finds
// them in a Perl-style global scan:
//   - each search starts where the previous match ended, so matches do not overlap, but the markers are
//     not consumed: one match's right marker may be part of the next one's left marker;
//   - after an empty match (adjacent markers) the next match may start at the same position only if it
//     is not empty, as Perl's //g does: "abb" with markers "a" and "b" gives "" then "b".
// The markers are always literal, including a "\E" inside one, which would end the quoting of the
// pattern early. results is emptied, then filled in text order; returns the number of entries.
int allTextsBetween(const Text& text, const Text& left, const Text& right, TextArray& results);

}  // namespace velmora::text
