#include "http/ResponseHead.h"

#include <algorithm>

#include "base/AsciiText.h"
#include "text/TextBetween.h"

namespace velmora::http {

using base::startsWithIgnoreCase;

namespace {

// Every occurrence of find, in any letter case, replaced by replacement.
Text replacedIgnoreCase(std::string_view text, std::string_view find, std::string_view replacement) {
    Text out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (startsWithIgnoreCase(text.substr(i), find)) {
            out.append(replacement);
            i += find.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

int statusCodeOf(std::string_view block) {
    const std::size_t space = block.find(' ');
    if (space == std::string_view::npos || block.size() < space + 4) {
        return 0;
    }
    int code = 0;
    for (std::size_t i = space + 1; i < space + 4; ++i) {
        if (block[i] < '0' || block[i] > '9') {
            return 0;
        }
        code = code * 10 + (block[i] - '0');
    }
    return code;
}

// Taken from the tenth character whatever the first line holds, so a status line shorter than that
// lends its text from the next line.
Text statusTextOf(std::string_view block) {
    if (block.size() <= 9) {
        return {};
    }
    const std::size_t end = block.find("\r\n", 9);
    return Text(block.substr(9, end == std::string_view::npos ? std::string_view::npos : end - 9));
}

// The cookie of one "Set-Cookie" line: up to its first attribute, trimmed of spaces.
Text cookieOfLine(const Text& line) {
    if (line.find(';') != Text::npos) {
        return Text(base::trimmed(text::textBetween(line, "Set-Cookie:", ";"), " "));
    }
    return Text(base::trimmed(replacedIgnoreCase(line, "Set-Cookie:", ""), " "));
}

}  // namespace

ResponseHead parseResponseHead(std::string_view block) {
    ResponseHead head;
    head.statusCode = statusCodeOf(block);
    head.statusText = statusTextOf(block);
    head.block.reserve(block.size());
    bool statusLine = true;
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t end = std::min(block.find("\r\n", start), block.size());
        // "Set-Cookie" holds no line break, so spelling it line by line equals spelling the whole block.
        const Text line = replacedIgnoreCase(block.substr(start, end - start), "Set-Cookie", "Set-Cookie");
        head.block.append(line);
        if (end < block.size()) {
            head.block.append("\r\n");
        }
        start = end + 2;
        if (line.find("Set-Cookie") != Text::npos) {
            head.receivedCookies.append(cookieOfLine(line)).append("; ");
        }
        if (startsWithIgnoreCase(line, "Location: ")) {
            head.location = line.substr(10);
        }
        head.hasLocationField =
            head.hasLocationField || (!statusLine && startsWithIgnoreCase(line, "location:"));
        statusLine = false;
    }
    if (head.receivedCookies.size() >= 2) {
        head.receivedCookies.resize(head.receivedCookies.size() - 2);
    }
    return head;
}

}  // namespace velmora::http
