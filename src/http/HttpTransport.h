#pragma once

// The service webRequest runs on: libcurl in the program (CurlTransport), anything in a test.

#include <memory>

#include "http/HttpExchange.h"
#include "text/Text.h"

namespace velmora::http {

class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // Whether the service can carry http and https at all.
    virtual bool available() = 0;
    // A new exchange; nullptr when it cannot be made. proxyName is empty for no proxy, "http=host:port"
    // for a proxy used by plain requests, or "host:port" for one used by every request.
    virtual std::unique_ptr<HttpExchange> openSession(const Text& proxyName) = 0;
};

}  // namespace velmora::http
