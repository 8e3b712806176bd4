#include "http/RequestHeaders.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/AsciiText.h"

namespace velmora::http {

using base::containsIgnoreCase;
using base::equalsIgnoreCase;
using base::trimmed;

namespace {

struct DefaultLine {
    std::string_view probe;
    bool ignoreCase;
    std::string_view line;
};

constexpr std::array<DefaultLine, 6> kDefaultLines{{
    {"User-Agent: ", true,
     "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"},
    {"Accept: ", true, "Accept: text/html, application/xhtml+xml, */*"},
    {"Accept-Encoding: ", true, "Accept-Encoding: gbk, GB2312"},
    {"Accept-Language: ", true, "Accept-Language: zh-cn"},
    // The form content type goes out with every method, GET included; its probe is case-sensitive.
    {"Content-Type:", false, "Content-Type: application/x-www-form-urlencoded"},
    {"Cache-Control: ", true, "Cache-Control: no-cache"},
}};

}  // namespace

Text buildRequestHeaders(const Text& headers, const Text& cookies) {
    Text h = headers.empty() ? Text() : headers + "\r\n";
    for (const DefaultLine& row : kDefaultLines) {
        const bool present =
            row.ignoreCase ? containsIgnoreCase(h, row.probe) : h.find(row.probe) != Text::npos;
        if (!present) {
            h.append(row.line).append("\r\n");
        }
    }
    if (!cookies.empty() && !containsIgnoreCase(h, "Cookie: ")) {
        // The cookie text is one line whatever it holds: a CR or LF in it, paired or not, becomes a space
        // here, before the text is cut into lines at its CR LF pairs.
        Text line = cookies;
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        h.append("Cookie: ").append(line).append("\r\n");
    }
    return h;
}

std::optional<TextArray> headerLinesToSend(const Text& headerText) {
    TextArray lines;
    std::vector<Text> names;
    std::string_view rest(headerText);
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        Text line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        // Only CR LF ends a line. A stray CR or LF inside one (a cookie value, say) becomes a space, so no
        // text can start a header line of its own.
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        // Nor may a line start with blanks, which would fold it into the line before.
        line.erase(0, std::min(line.size(), line.find_first_not_of(" \t")));
        if (trimmed(line).empty()) {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == Text::npos || trimmed(std::string_view(line).substr(0, colon)).empty()) {
            return std::nullopt;
        }
        Text name(trimmed(std::string_view(line).substr(0, colon)));
        const auto same = std::find_if(names.begin(), names.end(),
                                       [&](const Text& earlier) { return equalsIgnoreCase(earlier, name); });
        if (same == names.end()) {
            names.push_back(std::move(name));
            lines.push_back(std::move(line));
        } else {
            const auto index = static_cast<std::size_t>(same - names.begin());
            *same = std::move(name);
            lines[index] = std::move(line);
        }
    }
    return lines;
}

}  // namespace velmora::http
