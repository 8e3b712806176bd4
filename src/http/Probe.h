#pragma once

// Whether a playback line's service answers, and how fast: one GET of its root, ended as soon as the
// response head is in. The line window shows the result next to each line.

#include <chrono>

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::http {

struct ProbeResult {
    bool reachable = false;
    // From the start of the request until the response head was complete (or until it failed).
    std::chrono::milliseconds elapsed{0};
    // The status of the head that came; 0 when none did.
    long status = 0;
};

// "scheme://host[:port]/" of an http or https address (a line prefix, say); empty for anything else.
Text hostRoot(const Text& address);

// GETs url and stops after the first response head: no body is read, no redirect followed, no proxy
// used, and the certificate is not checked (see Probe.cpp). Reachable when a head with a status below
// 500 arrives within limit; a 5xx answer, any connection, TLS or time-out failure and a cancel through
// the token (nullptr: none) are not. Blocking; call it off the UI thread.
ProbeResult probe(const Text& url, std::chrono::milliseconds limit, CancelToken* cancel);

}  // namespace velmora::http
