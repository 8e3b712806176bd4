/*
 * Fetches a body through blockingGet under a time limit and a size cap, and turns every failure
 * into an empty buffer, indistinguishable from an empty body.
 */
#include "http/Download.h"

#include "http/BlockingGet.h"
#include "http/CrackedUrl.h"

namespace velmora::http {

ByteBuffer download(const Text& address, CancelToken* cancel) {
    if (!crackUrl(address)) {
        return {};
    }
    auto body = blockingGet(address, {.timeout = kDownloadTimeout,
                                      .maxBytes = kDownloadMaxBytes,
                                      .failOnErrorStatus = true,
                                      .cancel = cancel});
    return body ? std::move(*body) : ByteBuffer();
}

}  // namespace velmora::http
