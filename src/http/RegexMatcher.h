#pragma once

// A regular-expression matcher with the option semantics of the scripting component the client's
// charset detection was written for: letter case ignored unless asked, "^"/"$" at line breaks
// (Multiline), every match or only the first (Global), "." never crossing a line feed. Patterns are
// PCRE2 syntax over bytes (GBK text is not decoded), which accepts what that component accepts and more.
// A matcher belongs to one thread; copies are independent.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/Text.h"

namespace velmora::http {

class RegexMatcher {
public:
    // Compiles pattern (with quotePlaceholder, every "#引号" in it first becomes a double quote) and runs
    // it over subject. True when the pattern ran, even if nothing matched; false when it was rejected or
    // the match gave up (e.g. a backtracking limit), leaving no matches.
    bool execute(const Text& pattern, const Text& subject, bool caseSensitive = false, bool multiLine = true,
                 bool global = true, bool quotePlaceholder = false);

    // The text of capture group groupNumber (1-based) of match matchNumber (1-based) of the last execute;
    // empty when either does not exist or the group did not take part. position, when given, receives
    // the group's 0-based byte offset in the subject, or -1.
    Text subMatchText(std::int32_t matchNumber, std::int32_t groupNumber,
                      std::int32_t* position = nullptr) const;

    // The pattern of the last execute after placeholder replacement; empty before the first.
    Text patternText() const { return pattern_; }
    std::int32_t matchCount() const { return static_cast<std::int32_t>(matches_.size()); }
    // The whole text of match matchNumber (1-based); position as for subMatchText.
    Text matchText(std::int32_t matchNumber, std::int32_t* position = nullptr) const;
    // The number of capture groups, as the first match reports it; 0 without a match.
    std::int32_t subMatchCount() const;

private:
    struct Span {
        std::size_t start = 0;
        std::size_t length = 0;
        bool set = false;
    };
    struct Match {
        Span whole;
        std::vector<Span> groups;
    };

    Text spanText(const Span& span, std::int32_t* position) const;

    Text pattern_;
    Text subject_;
    std::vector<Match> matches_;
};

}  // namespace velmora::http
