/*
 * Runs a PCRE2 pattern over a subject and records each match as byte offsets instead of copied
 * text. One call to execute replaces the pattern, the subject and the match list together, and the
 * accessors then cut their answers out of the stored subject. They therefore speak for the last
 * execute only. The compiled pattern lives no longer than the call, so each execute compiles
 * afresh.
 */
#include "http/RegexMatcher.h"

#include <algorithm>
#include <memory>
#include <string_view>

// Must come before the include: it makes the unsuffixed pcre2 names mean the 8-bit library.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "text/GbkLiterals.h"

namespace velmora::http {

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};

Text replacedPlaceholders(const Text& pattern) {
    Text out;
    const std::string_view placeholder = gbk::kQuotePlaceholder;
    std::size_t start = 0;
    for (std::size_t at; (at = pattern.find(placeholder, start)) != Text::npos;
         start = at + placeholder.size()) {
        out.append(pattern, start, at - start).append("\"");
    }
    return out.append(pattern, start);
}

}  // namespace

bool RegexMatcher::execute(const Text& pattern, const Text& subject, bool caseSensitive, bool multiLine,
                           bool global, bool quotePlaceholder) {
    // Cleared before anything can fail, so an early return leaves no matches whose offsets refer
    // to an older subject.
    matches_.clear();
    pattern_ = quotePlaceholder ? replacedPlaceholders(pattern) : pattern;
    subject_ = subject;

    // The component's dialect: "." stops only at a line feed, a back reference to a group that did not
    // take part matches nothing, \u and \x read as in JavaScript, and without Multiline "$" is the end.
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> context(
        pcre2_compile_context_create(nullptr));
    if (!context || pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF) != 0) {
        return false;
    }
    std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
    options |= caseSensitive ? 0 : PCRE2_CASELESS;
    options |= multiLine ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()),
                                                                pattern_.size(), options, &error,
                                                                &errorOffset, context.get()));
    if (!code) {
        return false;
    }
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) {
        return false;
    }

    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject_.data());
    std::size_t start = 0;
    // The end of the subject is a valid start too, since an empty match can lie there.
    while (start <= subject_.size()) {
        const int rc = pcre2_match(code.get(), bytes, subject_.size(), start, 0, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        // An error during a later search also drops the matches already found, so callers never
        // see a partial list.
        if (rc < 0) {
            matches_.clear();
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        // Sized from the pattern, not from the groups that matched: "(a)|(b)" on "a" still gives
        // two groups, the second unset, so group numbers stay aligned.
        const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
        Match match;
        // Guards the unsigned subtraction: a start beyond the end, which \K in a lookahead can
        // cause where PCRE2 permits it, counts as length 0.
        match.whole = {ovector[0], ovector[1] >= ovector[0] ? ovector[1] - ovector[0] : 0, true};
        for (std::uint32_t i = 1; i < pairs; ++i) {
            const PCRE2_SIZE from = ovector[std::size_t{2} * i];
            const PCRE2_SIZE to = ovector[(std::size_t{2} * i) + 1];
            match.groups.push_back(from == PCRE2_UNSET || to < from ? Span{} : Span{from, to - from, true});
        }
        matches_.push_back(std::move(match));
        if (!global) {
            break;
        }
        // Like the component, an empty match moves the next search on by one byte.
        const std::size_t end = ovector[1];
        // start grows on every round, which ends the loop. "x*" on "ab" matches empty at 0, 1 and
        // 2, then start is 3 and the loop stops; a non-empty match continues at its end.
        start =
            end > ovector[0] && end > start ? end : std::max(start, static_cast<std::size_t>(ovector[0])) + 1;
    }
    return true;
}

Text RegexMatcher::spanText(const Span& span, std::int32_t* position) const {
    if (position != nullptr) {
        *position = span.set ? static_cast<std::int32_t>(span.start) : -1;
    }
    return span.set ? subject_.substr(span.start, span.length) : Text();
}

Text RegexMatcher::subMatchText(std::int32_t matchNumber, std::int32_t groupNumber,
                                std::int32_t* position) const {
    if (matchNumber < 1 || static_cast<std::size_t>(matchNumber) > matches_.size() || groupNumber < 1 ||
        static_cast<std::size_t>(groupNumber) > matches_[matchNumber - 1].groups.size()) {
        // An unset span goes through spanText so that position still receives -1.
        return spanText(Span{}, position);
    }
    return spanText(matches_[matchNumber - 1].groups[groupNumber - 1], position);
}

Text RegexMatcher::matchText(std::int32_t matchNumber, std::int32_t* position) const {
    if (matchNumber < 1 || static_cast<std::size_t>(matchNumber) > matches_.size()) {
        return spanText(Span{}, position);
    }
    return spanText(matches_[matchNumber - 1].whole, position);
}

std::int32_t RegexMatcher::subMatchCount() const {
    // Every match holds the same number of groups, so the first one speaks for all.
    return matches_.empty() ? 0 : static_cast<std::int32_t>(matches_.front().groups.size());
}

}  // namespace velmora::http
