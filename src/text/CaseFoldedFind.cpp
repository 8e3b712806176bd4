#include "text/CaseFoldedFind.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::text {

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

bool isAsciiLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool isLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

unsigned char lowered(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

// The key of a byte stream: a letter keeps its case when an odd run of lead bytes stands right before
// it, every other letter is lower-cased. In the marker, after its first byte that is not a lead byte,
// that odd run is exactly what makes a letter a trail byte. In the text it describes the text's own
// runs, which agree with the marker's wherever the marker's run starts after such a byte, since the text
// holds the same bytes there. So past that first byte, a folded occurrence of the marker is an exact
// occurrence of its key in the key of the text.
class Keyer {
public:
    unsigned char next(unsigned char byte) {
        const unsigned char key = (oddLeadRun_ && isAsciiLetter(byte)) ? byte : lowered(byte);
        oddLeadRun_ = isLeadByte(byte) && !oddLeadRun_;
        return key;
    }

private:
    bool oddLeadRun_ = false;
};

// The marker split at its first byte that is not a lead byte (the pivot): the lead bytes before it
// compare exactly, the pivot folds when their count is even (it is then not a trail byte), and the rest,
// the tail, is matched by its key.
struct SplitMarker {
    std::string_view head;
    unsigned char pivot = 0;
    bool pivotFolds = false;
    std::string tailKey;
    std::vector<std::size_t> border;  // KMP: the longest proper border of each prefix of tailKey
};

SplitMarker split(std::string_view needle, std::size_t pivotAt) {
    SplitMarker marker;
    marker.head = needle.substr(0, pivotAt);
    marker.pivot = static_cast<unsigned char>(needle[pivotAt]);
    marker.pivotFolds = isAsciiLetter(marker.pivot) && pivotAt % 2 == 0;
    Keyer keyer;
    for (const char c : needle.substr(pivotAt + 1)) {
        marker.tailKey.push_back(static_cast<char>(keyer.next(static_cast<unsigned char>(c))));
    }
    const std::string& key = marker.tailKey;
    marker.border.assign(key.size(), 0);
    for (std::size_t i = 1, k = 0; i < key.size(); ++i) {
        while (k > 0 && key[i] != key[k]) {
            k = marker.border[k - 1];
        }
        if (key[i] == key[k]) {
            ++k;
        }
        marker.border[i] = k;
    }
    return marker;
}

// Whether the head and pivot stand in haystack with the pivot at pivotPos. The head is compared
// backwards from the pivot, so all these checks together walk the run of lead bytes before each pivot
// position at most once.
bool headAndPivotMatch(std::string_view haystack, const SplitMarker& marker, std::size_t pivotPos) {
    const auto byte = static_cast<unsigned char>(haystack[pivotPos]);
    if (byte != marker.pivot && !(marker.pivotFolds && lowered(byte) == lowered(marker.pivot))) {
        return false;
    }
    const std::string_view before = haystack.substr(pivotPos - marker.head.size(), marker.head.size());
    return std::equal(before.rbegin(), before.rend(), marker.head.rbegin());
}

}  // namespace

std::size_t findIgnoringCase(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size() || needle.empty() ||
        std::none_of(needle.begin(), needle.end(), [](char c) { return isAsciiLetter(c); })) {
        return findBytes(haystack, needle, from);
    }
    if (haystack.size() - from < needle.size()) {
        return kNotFound;
    }
    const auto pivotAt = static_cast<std::size_t>(
        std::find_if(needle.begin(), needle.end(), [](char c) { return !isLeadByte(c); }) - needle.begin());
    const SplitMarker marker = split(needle, pivotAt);
    const std::string& tail = marker.tailKey;
    // The tail of an occurrence at pos starts at pos + pivotAt + 1. Keys start afresh there: the tail of
    // a true occurrence follows a pivot, which is not a lead byte, so it gets the same keys as in the
    // whole text.
    const std::size_t firstTail = from + pivotAt + 1;
    if (tail.empty()) {
        for (std::size_t pivotPos = firstTail - 1; pivotPos < haystack.size(); ++pivotPos) {
            if (headAndPivotMatch(haystack, marker, pivotPos)) {
                return pivotPos - pivotAt;
            }
        }
        return kNotFound;
    }
    // Knuth-Morris-Pratt over the keys: linear however often the tail occurs without head and pivot.
    Keyer keyer;
    std::size_t matched = 0;
    for (std::size_t at = firstTail; at < haystack.size(); ++at) {
        const char key = static_cast<char>(keyer.next(static_cast<unsigned char>(haystack[at])));
        while (matched > 0 && tail[matched] != key) {
            matched = marker.border[matched - 1];
        }
        if (tail[matched] == key) {
            ++matched;
        }
        if (matched == tail.size()) {
            const std::size_t pivotPos = at + 1 - tail.size() - 1;
            if (headAndPivotMatch(haystack, marker, pivotPos)) {
                return pivotPos - pivotAt;
            }
            matched = marker.border[matched - 1];
        }
    }
    return kNotFound;
}

std::size_t findBytes(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size()) {
        return kNotFound;
    }
    if (needle.empty()) {
        return from;
    }
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit == nullptr ? kNotFound : static_cast<const char*>(hit) - haystack.data();
}

}  // namespace velmora::text
