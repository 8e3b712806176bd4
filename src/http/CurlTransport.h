#pragma once

// webRequest's service on libcurl. Each exchange is a fresh easy handle driven by its own multi handle,
// so nothing (connections, cookies, DNS cache) carries over from one call to the next, and a cancel
// token can interrupt the wait at once.

#include "http/HttpTransport.h"
#include "http/TransportOptions.h"

namespace velmora::http {

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(CurlTransportOptions options = {});

    bool available() override;
    std::unique_ptr<HttpExchange> openSession(const Text& proxyName) override;

private:
    CurlTransportOptions options_;
};

}  // namespace velmora::http
