#include "http/CookieMerge.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace velmora::http {

namespace {

// Splitting keeps empty pieces between and after separators; the empty text has no pieces at all, so
// merging into an empty cookie text adds no stray empty item.
TextArray split(const Text& text, std::string_view separator) {
    TextArray pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == Text::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

void removeSpaces(Text& text) {
    std::erase(text, ' ');
}

}  // namespace

Text cookieName(const Text& item) {
    std::string_view name(item);
    name = name.substr(0, name.find('='));
    while (!name.empty() && name.front() == ' ') {
        name.remove_prefix(1);
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return Text(name);
}

bool containsCookieName(const TextArray& items, const Text& name) {
    return std::any_of(items.begin(), items.end(),
                       [&](const Text& item) { return cookieName(item) == name; });
}

std::int32_t indexOfItem(const TextArray& items, const Text& item) {
    const auto found = std::find(items.begin(), items.end(), item);
    return found == items.end() ? -1 : static_cast<std::int32_t>(found - items.begin()) + 1;
}

// Both below look items and names up in hash sets: a response may set tens of thousands of cookies, and
// comparing each with every other would hold its worker for minutes.

Text removeDuplicateItems(const Text& text, const Text& separator) {
    if (separator.empty()) {
        return text;  // nothing to split at: one piece
    }
    const TextArray pieces = split(text, separator);
    // Views into pieces, which stays as it is until the join.
    std::unordered_set<std::string_view> seen;
    seen.reserve(pieces.size());
    Text out;
    bool first = true;
    for (const Text& piece : pieces) {
        if (seen.insert(piece).second) {
            if (!first) {
                out.append(separator);
            }
            out.append(piece);
            first = false;
        }
    }
    return out;
}

Text mergeCookies(Text& cookies, Text& received) {
    removeSpaces(cookies);
    removeSpaces(received);
    const TextArray oldItems = split(cookies, ";");
    TextArray newItems = split(received, ";");
    std::unordered_set<Text> names;
    names.reserve(newItems.size() + oldItems.size());
    for (const Text& item : newItems) {
        names.insert(cookieName(item));
    }
    for (const Text& item : oldItems) {
        // Of several old items with one name only the first is taken: its name is in the set afterwards.
        if (names.insert(cookieName(item)).second) {
            newItems.push_back(item);
        }
    }
    Text merged;
    for (const Text& item : newItems) {
        if (!(item.size() >= 8 && item.ends_with("=deleted"))) {
            merged.append(item).append("; ");
        }
    }
    if (merged.size() >= 2) {
        merged.resize(merged.size() - 2);
    }
    cookies = removeDuplicateItems(merged, "; ");
    return cookies;
}

}  // namespace velmora::http
