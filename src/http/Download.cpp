#include "http/Download.h"

#include "http/BlockingGet.h"
#include "http/CrackedUrl.h"

namespace velmora::http {

ByteBuffer download(const Text& address) {
    if (!crackUrl(address)) {
        return {};
    }
    auto body = blockingGet(
        address, {.timeout = kDownloadTimeout, .maxBytes = kDownloadMaxBytes, .failOnErrorStatus = true});
    return body ? std::move(*body) : ByteBuffer();
}

}  // namespace velmora::http
