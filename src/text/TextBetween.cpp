#include "text/TextBetween.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "text/CaseFoldedFind.h"
#include "text/GbkLiterals.h"

namespace velmora::text {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

Text withQuotes(const Text& marker) {
    const std::string_view placeholder = gbk::kQuotePlaceholder;
    Text result;
    std::size_t done = 0;
    for (std::size_t hit = marker.find(placeholder); hit != kNotFound; hit = marker.find(placeholder, done)) {
        result.append(marker, done, hit - done);
        result.push_back('"');
        done = hit + placeholder.size();
    }
    result.append(marker, done);
    return result;
}

}  // namespace

Text textBetween(const Text& text, const Text& left, const Text& right, std::optional<int> start,
                 bool ignoreCase) {
    const Text leftMarker = withQuotes(left);
    const Text rightMarker = withQuotes(right);
    const auto find = ignoreCase ? findIgnoringCase : findBytes;
    const std::size_t from = (start && *start >= 1) ? static_cast<std::size_t>(*start) - 1 : 0;
    const std::size_t leftAt = find(text, leftMarker, from);
    if (leftAt == kNotFound) {
        return {};
    }
    const std::size_t begin = leftAt + leftMarker.size();
    const std::size_t end = find(text, rightMarker, begin);
    if (end == kNotFound) {
        return {};
    }
    return text.substr(begin, end - begin);
}

// A literal scanner with the regular expression's results (a differential test holds it to PCRE2 on
// generated inputs), several times faster on the multi-megabyte pages it serves.
int allTextsBetween(const Text& text, const Text& left, const Text& right, TextArray& results) {
    results.clear();
    const std::string_view subject = text;
    const std::size_t size = subject.size();
    // Where the current search starts, and whether an empty match there is barred (one was just found).
    std::size_t pos = 0;
    bool emptyBarredAtPos = false;
    // The first "\n" at or after the current candidate (size when none); valid while the candidate has not
    // passed it, since candidates only move forward.
    std::size_t lineEnd = 0;
    bool lineKnown = false;

    std::size_t leftFrom = 0;  // where to look for the next left marker
    for (;;) {
        const std::size_t leftAt = findBytes(subject, left, leftFrom);
        if (leftAt == kNotFound) {
            break;
        }
        const std::size_t begin = leftAt + left.size();
        if (!lineKnown || begin > lineEnd) {
            const void* newline =
                begin < size ? std::memchr(subject.data() + begin, '\n', size - begin) : nullptr;
            lineEnd = newline == nullptr ? size : static_cast<const char*>(newline) - subject.data();
            lineKnown = true;
        }
        // The run between the markers may not hold a "\n", so the right marker starts by lineEnd.
        const std::size_t minEnd = (emptyBarredAtPos && begin == pos) ? begin + 1 : begin;
        std::size_t end = kNotFound;
        if (minEnd <= lineEnd) {
            end = findBytes(subject.substr(0, std::min(size, lineEnd + right.size())), right, minEnd);
        }
        if (end != kNotFound) {
            results.emplace_back(subject.substr(begin, end - begin));
            emptyBarredAtPos = end == begin;
            pos = end;
            leftFrom = pos >= left.size() ? pos - left.size() : 0;
            continue;
        }
        // No right marker on this line after this candidate, hence none after any later candidate on
        // the same line either: go on with left markers that end on a later line.
        if (lineEnd >= size) {
            break;
        }
        leftFrom = std::max(leftAt + 1, lineEnd + 1 >= left.size() ? lineEnd + 1 - left.size() : 0);
    }
    return static_cast<int>(results.size());
}

}  // namespace velmora::text
