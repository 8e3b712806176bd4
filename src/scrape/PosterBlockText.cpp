#include "scrape/PosterBlockText.h"

#include <cstddef>
#include <string_view>

#include "base/AsciiText.h"

namespace velmora::scrape {
namespace {

constexpr std::string_view kBlockKey = kPosterBlockKey;
// A block nested deeper than this is not a portal's; the cut stops there.
constexpr int kMaxDivDepth = 256;

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
    return at <= text.size() && base::startsWithIgnoreCase(text.substr(at), prefix);
}

bool isNameEnd(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

// The tag starting at `<` (at) is a <div ...> (or </div> with closing).
bool isDivTag(std::string_view html, std::size_t at, bool closing) {
    const std::string_view prefix = closing ? "</div" : "<div";
    return startsWithNoCase(html, at, prefix) &&
           (at + prefix.size() == html.size() || isNameEnd(html[at + prefix.size()]));
}

// The value of attribute name inside one tag's text (from < up to >): whether the tag has it.
bool attributeValue(std::string_view tag, std::string_view name, std::string_view& value) {
    std::size_t at = 0;
    while ((at = tag.find('=', at)) != std::string_view::npos) {
        std::size_t nameEnd = at;
        while (nameEnd > 0 && (tag[nameEnd - 1] == ' ' || tag[nameEnd - 1] == '\t')) {
            --nameEnd;
        }
        std::size_t nameStart = nameEnd;
        while (nameStart > 0 && !isNameEnd(tag[nameStart - 1]) && tag[nameStart - 1] != '<' &&
               tag[nameStart - 1] != '"' && tag[nameStart - 1] != '\'') {
            --nameStart;
        }
        std::size_t valueStart = at + 1;
        while (valueStart < tag.size() && (tag[valueStart] == ' ' || tag[valueStart] == '\t')) {
            ++valueStart;
        }
        std::size_t valueEnd = valueStart;
        if (valueStart < tag.size() && (tag[valueStart] == '"' || tag[valueStart] == '\'')) {
            const char quote = tag[valueStart++];
            valueEnd = tag.find(quote, valueStart);
            if (valueEnd == std::string_view::npos) {
                return false;
            }
        } else {
            while (valueEnd < tag.size() && !isNameEnd(tag[valueEnd])) {
                ++valueEnd;
            }
        }
        if (base::equalsIgnoreCase(tag.substr(nameStart, nameEnd - nameStart), name)) {
            value = tag.substr(valueStart, valueEnd - valueStart);
            return true;
        }
        at = valueEnd + 1;
    }
    return false;
}

// The portal's addresses carry &amp; for &; nothing else is decoded.
Text decodeAmpersands(std::string_view value) {
    Text out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value.substr(i, 5) == "&amp;") {
            out += '&';
            i += 4;
        } else {
            out += value[i];
        }
    }
    return out;
}

// scheme://authority of an http(s) address; empty for another.
std::string_view origin(std::string_view address) {
    std::size_t schemeEnd = 0;
    if (startsWithNoCase(address, 0, "http://")) {
        schemeEnd = 7;
    } else if (startsWithNoCase(address, 0, "https://")) {
        schemeEnd = 8;
    } else {
        return {};
    }
    const std::size_t end = address.find_first_of("/?#", schemeEnd);
    return address.substr(0, end);
}

}  // namespace

Text resolveAddress(const Text& base, const Text& value) {
    const std::string_view trimmed = base::trimmed(value, " \t\r\n");
    const std::string_view root = origin(base);
    if (startsWithNoCase(trimmed, 0, "http://") || startsWithNoCase(trimmed, 0, "https://")) {
        return Text(trimmed);
    }
    if (root.empty()) {
        return {};
    }
    if (trimmed.starts_with("//")) {
        return Text(root.substr(0, root.find(':'))) + ":" + Text(trimmed);
    }
    if (trimmed.starts_with("/")) {
        return Text(root) + Text(trimmed);
    }
    // Another scheme (a letter run then ':' before any '/', '?' or '#') is not an address of the portal.
    const std::size_t colon = trimmed.find(':');
    if (colon != std::string_view::npos && trimmed.find_first_of("/?#") > colon) {
        return {};
    }
    std::string_view path = std::string_view(base).substr(root.size());
    path = path.substr(0, path.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view("/") : path.substr(0, slash + 1);
    if (trimmed.empty()) {
        return Text(base);
    }
    return Text(root) + Text(folder) + Text(trimmed);
}

PosterBlock posterBlockInPage(const Text& html, const Text& pageAddress) {
    const std::string_view page = html;
    // The block's opening tag: a div whose class or id is the key.
    std::size_t blockStart = std::string_view::npos;
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        if (!isDivTag(page, at, false)) {
            continue;
        }
        const std::size_t close = page.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = page.substr(at, close - at);
        std::string_view value;
        if ((attributeValue(tag, "class", value) && value == kBlockKey) ||
            (attributeValue(tag, "id", value) && value == kBlockKey)) {
            blockStart = close + 1;
            break;
        }
    }
    PosterBlock block;
    if (blockStart == std::string_view::npos) {
        return block;
    }
    int depth = 1;
    std::string_view lastHref;
    std::string_view lastSrc;
    bool hasHref = false;
    bool hasSrc = false;
    for (std::size_t at = page.find('<', blockStart); at != std::string_view::npos;
         at = page.find('<', at + 1)) {
        if (isDivTag(page, at, true)) {
            if (--depth == 0) {
                break;
            }
            continue;
        }
        if (isDivTag(page, at, false) && ++depth > kMaxDivDepth) {
            break;
        }
        const std::size_t close = page.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = page.substr(at, close - at);
        std::string_view value;
        if (startsWithNoCase(tag, 0, "<a") && tag.size() > 2 && isNameEnd(tag[2]) &&
            attributeValue(tag, "href", value)) {
            lastHref = value;
            hasHref = true;
        } else if (startsWithNoCase(tag, 0, "<img") && tag.size() > 4 && isNameEnd(tag[4]) &&
                   attributeValue(tag, "src", value)) {
            lastSrc = value;
            hasSrc = true;
        }
    }
    if (hasHref) {
        block.titleAddress = resolveAddress(pageAddress, decodeAmpersands(lastHref));
        block.ownTitle = !block.titleAddress.empty();
    }
    if (hasSrc) {
        block.posterAddress = resolveAddress(pageAddress, decodeAmpersands(lastSrc));
        block.ownPoster = !block.posterAddress.empty();
    }
    return block;
}

}  // namespace velmora::scrape
