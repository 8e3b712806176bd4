// mergeCookies and its helpers on random cookie texts: whatever a server sets, the merged text has no
// spaces inside items, no repeated item and no "=deleted" item, and merging nothing settles.
//
// Input: flags, cookie text, separator (for removeDuplicateItems), received text.

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "http/CookieMerge.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"

namespace {

using velmora::Text;
using velmora::TextArray;
using velmora::fuzz::check;

TextArray splitItems(const Text& text) {
    TextArray items;
    if (text.empty()) {
        return items;
    }
    std::size_t start = 0;
    for (std::size_t at; (at = text.find("; ", start)) != Text::npos; start = at + 2) {
        items.push_back(text.substr(start, at - start));
    }
    items.push_back(text.substr(start));
    return items;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 3);
    Text cookies = in.field(0);
    const Text& separator = in.field(1);
    Text received = in.field(2);

    const Text result = velmora::http::mergeCookies(cookies, received);
    check(result == cookies, "mergeCookies result differs from the merged cookie text");
    check(received.find(' ') == Text::npos, "received text kept a space", received);
    const TextArray items = splitItems(cookies);
    // A set, not indexOfItem per item: inputs of thousands of items would make the check itself slow.
    std::unordered_set<std::string_view> seen;
    for (const Text& item : items) {
        check(item.find(' ') == Text::npos, "merged item holds a space", cookies);
        check(!item.ends_with("=deleted"), "merged text kept a deleted cookie", cookies);
        check(seen.insert(item).second, "merged text repeats an item", cookies);
    }
    // A response may set one name twice and both stay; merging nothing then keeps the first of each
    // name, and from there on merging nothing is stable.
    Text once = cookies;
    Text nothing;
    velmora::http::mergeCookies(once, nothing);
    Text twice = once;
    velmora::http::mergeCookies(twice, nothing);
    check(twice == once, "merging nothing twice is not stable", once);

    const Text deduplicated = velmora::http::removeDuplicateItems(received, separator);
    check(deduplicated.size() <= received.size(), "removeDuplicateItems made the text longer");
    check(velmora::http::removeDuplicateItems(deduplicated, separator) == deduplicated,
          "removeDuplicateItems is not idempotent", deduplicated);
    velmora::http::cookieName(received);
    return 0;
}
