#pragma once

// curl_easy_perform that a CancelToken can end at once: the transfer runs in a multi handle of its own,
// and the token's cancel wakes its poll.

#include <curl/curl.h>

#include "http/CancelToken.h"

namespace velmora::http {

// Runs the transfer set up on easy to its end. Without a token this is curl_easy_perform. With one, a
// token already cancelled makes no request, and a cancel during the transfer ends it; both give
// CURLE_ABORTED_BY_CALLBACK.
CURLcode performCancellable(CURL* easy, CancelToken* cancel);

}  // namespace velmora::http
