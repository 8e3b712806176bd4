#pragma once

// The request header text of webRequest: the caller's lines, then each default line whose probe the
// text does not hold yet.

#include <optional>

#include "text/Text.h"

namespace velmora::http {

// headers (lines separated by CR LF, no final CR LF) followed by the default lines, every line ending
// in CR LF. The probes "User-Agent: ", "Accept: ", "Accept-Encoding: ", "Accept-Language: ",
// "Cache-Control: " and "Cookie: " are searched without letter case, "Content-Type:" with it. The Cookie
// line is added only when cookies is not empty.
Text buildRequestHeaders(const Text& headers, const Text& cookies);

// The header lines to send for a header text, as the platform adds them with "add, or replace": a line
// whose name (compared without letter case) came earlier replaces that earlier line in its place. Only
// CR LF ends a line; a stray CR or LF inside one becomes a space, so no text smuggles in a header of its
// own. Empty lines are skipped. Empty when a line has no name before its colon.
std::optional<TextArray> headerLinesToSend(const Text& headerText);

}  // namespace velmora::http
