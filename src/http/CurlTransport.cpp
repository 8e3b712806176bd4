#include "http/CurlTransport.h"

#include <cstring>
#include <utility>

#include <curl/curl.h>

#include "http/CurlExchange.h"
#include "http/CurlLibrary.h"

namespace velmora::http {

CurlTransport::CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {
}

bool CurlTransport::available() {
    if (!ensureCurlGlobal()) {
        return false;
    }
    const curl_version_info_data* info = curl().version_info(CURLVERSION_NOW);
    bool http = false;
    bool https = false;
    for (const char* const* protocol = info->protocols; protocol != nullptr && *protocol != nullptr;
         ++protocol) {
        http = http || std::strcmp(*protocol, "http") == 0;
        https = https || std::strcmp(*protocol, "https") == 0;
    }
    return http && https;
}

// A nullptr from open() is passed on unchanged.
std::unique_ptr<HttpExchange> CurlTransport::openSession(const Text& proxyName) {
    return CurlExchange::open(proxyName, options_);
}

}  // namespace velmora::http
