#pragma once

// The libcurl settings every transfer of this module starts from, so that webRequest's exchange and the
// blocking GET cannot drift apart.

#include "http/CurlLibrary.h"

namespace velmora::http {

// Sets options one after another; ok() tells whether every one took.
class CurlOptionSetter {
public:
    explicit CurlOptionSetter(CURL* easy) : easy_(easy) {}

    template <typename Value>
    void operator()(CURLoption option, Value value) {
        ok_ = ok_ && curl().easy_setopt(easy_, option, value) == CURLE_OK;
    }
    bool ok() const { return ok_; }

private:
    CURL* easy_;
    bool ok_ = true;
};

// http and https only, redirects included (followed, at most 10); TLS peers and host names verified;
// the body as received, never decoded whatever Accept-Encoding went out; no signals, since transfers
// run on worker threads. proxyUrl "" means no proxy, which also keeps curl from taking one from the
// environment.
void setCommonOptions(CurlOptionSetter& set, const char* proxyUrl);

}  // namespace velmora::http
