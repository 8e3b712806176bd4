#include "http/Probe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "base/Log.h"
#include "http/CancellablePerform.h"
#include "http/CrackedUrl.h"
#include "http/CurlLibrary.h"
#include "http/CurlOptions.h"
#include "http/CurlUrl.h"
#include "text/CodePage.h"

namespace velmora::http {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};

struct HeadWatch {
    CURL* easy;
    Clock::time_point start;
    std::chrono::milliseconds elapsed{0};
    long status = 0;
    bool complete = false;
};

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The blank line that ends the first head is the measurement; returning short of the line's length
// then ends the transfer, so not a byte of the body is read.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* watch) {
    auto& head = *static_cast<HeadWatch*>(watch);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        return length;
    }
    head.elapsed = since(head.start);
    curl().easy_getinfo(head.easy, CURLINFO_RESPONSE_CODE, &head.status);
    head.complete = true;
    return 0;
}

std::size_t refuseBody(char* /*data*/, std::size_t /*size*/, std::size_t /*count*/, void* /*unused*/) {
    return 0;
}

void logProbe(const Text& url, const std::string& outcome) {
    if (base::logEnabled(base::LogArea::Http, base::LogLevel::Debug)) {
        base::logDebug(base::LogArea::Http, "probe " + text::gbkToUtf8(url) + ": " + outcome);
    }
}

}  // namespace

Text hostRoot(const Text& address) {
    const std::optional<CrackedUrl> url = crackUrl(address);
    if (!url) {
        return {};
    }
    return requestUrl(url->secure, url->host, url->port, "/");
}

ProbeResult probe(const Text& url, std::chrono::milliseconds limit, CancelToken* cancel) {
    ProbeResult result;
    if (!ensureCurlGlobal()) {
        return result;
    }
    const std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
    if (!easy) {
        return result;
    }
    HeadWatch head{easy.get(), Clock::now()};
    // At least a millisecond: curl reads 0 as no limit at all.
    const long milliseconds = std::max(1L, static_cast<long>(limit.count()));
    CurlOptionSetter set(easy.get());
    setCommonOptions(set, "");
    set(CURLOPT_URL, url.c_str());
    // The answer at this address is the measurement, whatever it points to.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    // The probe only asks whether the service answers and sends nothing but a GET of "/", so it does
    // not check the certificate: whether to trust it is the player's browser engine's decision when
    // the line is used (a line may well serve a self-signed one, as line 0 of the sample portal does).
    set(CURLOPT_SSL_VERIFYPEER, 0L);
    set(CURLOPT_SSL_VERIFYHOST, 0L);
    set(CURLOPT_TIMEOUT_MS, milliseconds);
    set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    // A cancel during the name lookup leaves the lookup thread behind instead of waiting for it.
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, &head);
    set(CURLOPT_WRITEFUNCTION, &refuseBody);
    if (!set.ok()) {
        logProbe(url, "the transfer could not be set up");
        return result;
    }
    const CURLcode code = performCancellable(easy.get(), cancel);
    const bool cancelled = cancel != nullptr && cancel->cancelled();
    if (!head.complete || cancelled) {
        result.elapsed = since(head.start);
        logProbe(url,
                 cancelled ? std::string("cancelled") : std::string("failed: ") + curl().easy_strerror(code));
        return result;
    }
    result.elapsed = head.elapsed;
    result.status = head.status;
    result.reachable = head.status >= 100 && head.status < 500;
    logProbe(url, std::to_string(head.status) + " after " + std::to_string(head.elapsed.count()) + " ms");
    return result;
}

}  // namespace velmora::http
