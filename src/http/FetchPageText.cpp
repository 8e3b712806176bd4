/*
 * Completes a page address, fetches it under time and size limits, and returns the body as text,
 * with failure reduced to empty text.
 */
#include "http/FetchPageText.h"

#include <algorithm>

#include "base/AsciiText.h"
#include "http/BlockingGet.h"
#include "http/PageLimits.h"

namespace velmora::http {

Text normalizedPageAddress(const Text& address) {
    return base::startsWithIgnoreCase(address, "http://") ? address : "http://" + address;
}

Text fetchPageText(const Text& address, CancelToken* cancel) {
    const auto body =
        blockingGet(normalizedPageAddress(address),
                    {.timeout = kFetchPageTimeout, .maxBytes = kMaxPageBytes, .cancel = cancel});
    if (!body) {
        return {};
    }
    // Without a zero byte std::find returns end(), which keeps the whole body.
    return Text(body->begin(), std::find(body->begin(), body->end(), std::uint8_t{0}));
}

}  // namespace velmora::http
