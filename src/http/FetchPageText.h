#pragma once

// The start-up fetch of a list page: a synchronous GET on the calling thread (the program's start-up
// worker) that returns the raw body bytes (the caller converts them), bounded by kFetchPageTimeout so a
// dead portal cannot hold the menu back for long, and ended at once by the session's cancel token.

#include <chrono>

#include "http/CancelToken.h"
#include "text/Text.h"

namespace velmora::http {

// The whole request, redirects included, must finish within this.
inline constexpr std::chrono::seconds kFetchPageTimeout{5};

// address with "http://" in front unless its first seven characters are "http://" in any letter case.
// Only that prefix is recognised: "https://host/" becomes "http://https://host/", which then fails.
Text normalizedPageAddress(const Text& address);

// GET of normalizedPageAddress(address). The body is returned whatever the status, up to its first zero
// byte; empty on any failure, a cancel through cancel included.
Text fetchPageText(const Text& address, CancelToken* cancel = nullptr);

}  // namespace velmora::http
