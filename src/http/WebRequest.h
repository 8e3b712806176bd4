#pragma once

// The general HTTP client: one synchronous request, its default headers, numbered failure texts,
// cookie collection and merging, and the page's declared charset decoded to GBK.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "http/CancelToken.h"
#include "http/HttpTransport.h"
#include "http/PageLimits.h"
#include "http/RequestError.h"
#include "text/Text.h"

namespace velmora::http {

// The request's parameters in their fixed order, so that callers write designated initializers:
//   webRequest({.address = url, .timeoutSeconds = 5, .message = &message});
// Every field has a default member initializer so that GCC's -Wmissing-field-initializers stays quiet
// about the fields a designated initializer leaves out. An out-parameter left at nullptr is neither read nor
// written. cookies is in/out: a passed text, even an empty one, keeps automatic cookie handling on and
// receives the merged cookies afterwards.
struct WebRequest {
    Text address{};           // http:// or https:// URL; anything else fails with 701
    std::int32_t method = 0;  // 0 GET, 1 POST, 2 HEAD, 3 PUT; any other value GET
    Text body{};
    Text* cookies = nullptr;
    Text* receivedCookies = nullptr;  // "name=value; name=value" set by this response
    Text headers{};                   // extra lines separated by CR LF, no final CR LF
    Text* responseHeaders = nullptr;  // raw block of the final response, status line first
    bool noRedirect = false;
    Text userName{};  // Basic, only when both user name and password are non-empty
    Text password{};
    Text proxy{};  // "host:port" of an HTTP proxy; https goes through it with CONNECT
    Text proxyUserName{};
    Text proxyPassword{};
    std::int32_t timeoutSeconds = 0;      // 0 or less: 30 s; for resolve+connect, and for silence in transfer
    Text* location = nullptr;             // the response's Location value, when it has one
    Text* message = nullptr;              // failure text ("7xx ...") or "code reason" of the response
    ByteBuffer* responseBytes = nullptr;  // the body exactly as received
    // Set to whether the body broke off in transfer (a reset, a time-out, the overall deadline), in which
    // case the result is what came before it. webRequest still counts such an answer as one.
    bool* bodyCut = nullptr;
    // The failure whose text message holds, or RequestError::none: callers test this, never the text.
    RequestError* error = nullptr;
    // Bounds beyond the platform's parameters. The whole request, however the server paces it (zero or
    // less: none); and the body, whose excess fails the call with 713 unread.
    std::chrono::milliseconds maxTime = kWorkerPageDeadline;
    std::size_t maxBodyBytes = kMaxPageBytes;
};

// The response body as GBK text; empty after a failure, whose numbered text goes to message. A body
// cut off in transfer (713) is still processed as far as it came.
Text webRequest(const WebRequest& request);

// The same, stopped at once by cancel() on the token (the app cancels at shut-down); after that every
// call through the token fails with 711 without touching the network.
Text webRequest(const WebRequest& request, CancelToken& cancel);

// The same on a transport of the caller's choosing.
Text webRequest(const WebRequest& request, HttpTransport& transport);

}  // namespace velmora::http
