// RegexMatcher on random patterns, subjects and options: execute never crashes, and every group it
// hands out is the subject's bytes at the position it reports.
//
// Input: flags, pattern, subject. Flags: bit 0 caseSensitive, bit 1 multiLine, bit 2 global, bit 3
// quotePlaceholder.

#include <cstdint>

#include "http/RegexMatcher.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"

namespace {

using velmora::Text;
using velmora::fuzz::check;

// A pattern may legitimately backtrack for a long time; the charset pattern the client runs only ever
// sees 1024 bytes. Longer subjects would measure PCRE2's match limit, not our code.
constexpr std::size_t kMaxSubject = 1024;

void checkSpan(const Text& subject, const Text& piece, std::int32_t position) {
    if (position < 0) {
        check(piece.empty(), "a group without position has text", piece);
        return;
    }
    check(static_cast<std::size_t>(position) + piece.size() <= subject.size() &&
              subject.compare(static_cast<std::size_t>(position), piece.size(), piece) == 0,
          "a group's text is not the subject at its position", piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 2);
    const Text& pattern = in.field(0);
    const Text& subject = in.field(1);
    if (subject.size() > kMaxSubject) {
        return 0;
    }
    velmora::http::RegexMatcher matcher;
    const bool ran = matcher.execute(pattern, subject, in.flag(0), in.flag(1), in.flag(2), in.flag(3));
    const std::int32_t matches = matcher.matchCount();
    check(ran || matches == 0, "a rejected pattern left matches");
    check(in.flag(2) || matches <= 1, "a non-global execute found more than one match");
    const std::int32_t groups = matcher.subMatchCount();
    for (std::int32_t m = 0; m <= matches + 1 && m < 64; ++m) {
        std::int32_t position = -2;
        checkSpan(subject, matcher.matchText(m, &position), position);
        for (std::int32_t g = -1; g <= groups + 1 && g < 16; ++g) {
            position = -2;
            checkSpan(subject, matcher.subMatchText(m, g, &position), position);
        }
    }
    // A matcher is reused by the next execute without leftovers.
    matcher.execute("(a)", "a");
    check(matcher.matchCount() == 1 && matcher.subMatchText(1, 1) == "a", "a reused matcher kept old state");
    return 0;
}
