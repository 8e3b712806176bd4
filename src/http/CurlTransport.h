#pragma once

// webRequest's service on libcurl. Each exchange is a fresh easy handle driven by its own multi handle,
// so nothing (connections, cookies, DNS cache) carries over from one call to the next, and a cancel
// token can interrupt the wait at once.

#include <string>

#include "http/CancelToken.h"
#include "http/HttpTransport.h"

namespace velmora::http {

struct CurlTransportOptions {
    // When set, cancel() on it stops the exchanges made here and makes later ones fail before sending.
    CancelToken* cancel = nullptr;
    // PEM certificates to trust instead of the system store (a private test or portal CA). Peers and
    // host names are verified either way.
    std::string trustedCertificatesPem{};
};

class CurlTransport final : public HttpTransport {
public:
    explicit CurlTransport(CurlTransportOptions options = {});

    bool available() override;
    std::unique_ptr<HttpExchange> openSession(const Text& proxyName) override;

private:
    CurlTransportOptions options_;
};

}  // namespace velmora::http
