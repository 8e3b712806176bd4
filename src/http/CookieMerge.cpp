#include "http/CookieMerge.h"

#include <algorithm>
#include <string_view>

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

Text join(const TextArray& pieces, std::string_view separator) {
    Text out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out.append(separator);
        }
        out.append(pieces[i]);
    }
    return out;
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

Text removeDuplicateItems(const Text& text, const Text& separator) {
    if (separator.empty()) {
        return text;  // nothing to split at: one piece
    }
    TextArray kept;
    for (Text& piece : split(text, separator)) {
        if (indexOfItem(kept, piece) == -1) {
            kept.push_back(std::move(piece));
        }
    }
    return join(kept, separator);
}

Text mergeCookies(Text& cookies, Text& received) {
    removeSpaces(cookies);
    removeSpaces(received);
    const TextArray oldItems = split(cookies, ";");
    TextArray newItems = split(received, ";");
    for (const Text& item : oldItems) {
        // newItems grows here, so of several old items with one name only the first is taken.
        if (!containsCookieName(newItems, cookieName(item))) {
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
