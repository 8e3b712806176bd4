#pragma once

// One request-response exchange of webRequest, cut into the steps the request function takes so that
// each step can fail on its own (and a test transport can make any of them fail). The calls come in
// the order declared here; a call is only made after every earlier one succeeded.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/Text.h"

namespace velmora::http {

enum class AuthTarget { server, proxy };

class HttpExchange {
public:
    virtual ~HttpExchange() = default;

    // The server the request goes to (no network traffic yet).
    virtual bool connect(const Text& host, std::uint16_t port) = 0;
    // verb is "GET", "POST", "HEAD" or "PUT"; objectName is the path with its query, starting with "/".
    virtual bool openRequest(const Text& verb, const Text& objectName, bool secure) = 0;
    // One value for resolving, connecting, sending and receiving (no data for that long).
    virtual bool setTimeouts(int milliseconds) = 0;
    // Bounds beyond the per-step time-out: the whole exchange, redirects and interim answers included
    // (zero: none), and the final answer's body, whose excess ends the exchange unread. By default none.
    virtual bool setLimits(std::chrono::milliseconds total, std::size_t maxBodyBytes);
    // Basic credentials, sent without waiting for a challenge.
    virtual bool setCredentials(AuthTarget target, const Text& userName, const Text& password) = 0;
    // On: cookies set by a response are kept for the redirects of this exchange. Off: never stored.
    virtual bool setAutomaticCookies(bool enabled) = 0;
    // Only called when the caller asked for the redirect answer itself; otherwise redirects are followed.
    virtual bool disableRedirects() = 0;
    // Header lines separated by CR LF (a final CR LF allowed); a later line replaces an earlier one of
    // the same name, compared without letter case.
    virtual bool addRequestHeaders(const Text& headerText) = 0;
    // Sends the request with body as its data (an empty body is no data with length 0).
    virtual bool send(const Text& body) = 0;
    // Waits for the final response's header block.
    virtual bool receiveResponse() = 0;
    // Appends the body bytes to body; false when a read failed, with the bytes read before it appended.
    virtual bool readBody(ByteBuffer& body) = 0;
    // The same into a byte string, which lets the page become the result without a copy. By default
    // through readBody.
    virtual bool readBodyText(Text& body);
    // Whether a failed read was the body running past maxBodyBytes rather than the transfer breaking off.
    virtual bool bodyOverLimit() const { return false; }
    // The final response's raw header block: status line first, every line ending in CR LF, then an
    // empty line. Empty when it cannot be had.
    virtual std::optional<Text> rawHeaders() = 0;
};

}  // namespace velmora::http
