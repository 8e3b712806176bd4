#pragma once

// The parts of a response's header block that the client reads, taken apart in one pass over its lines:
// the status, the cookies it sets and where it redirects to.

#include <optional>
#include <string_view>

#include "text/Text.h"

namespace velmora::http {

struct ResponseHead {
    // The block as the caller sees it: every "Set-Cookie", in any letter case, spelled so.
    Text block;
    // The three digits after the block's first space; 0 when they are not there.
    int statusCode = 0;
    // "200 OK": from the tenth character (right after "HTTP/1.1 ") up to the first CR LF after it.
    Text statusText;
    // The cookie of every line holding "Set-Cookie" (up to its first ";", trimmed of spaces), joined
    // by "; ".
    Text receivedCookies;
    // The rest of the last line whose first ten characters are "Location: " in any letter case.
    std::optional<Text> location;
    // Whether a line after the status line is a Location field ("location:" in any letter case), the
    // one an HTTP library follows.
    bool hasLocationField = false;
};

ResponseHead parseResponseHead(std::string_view block);

}  // namespace velmora::http
