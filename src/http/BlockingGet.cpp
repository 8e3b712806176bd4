#include "http/BlockingGet.h"

#include <limits>
#include <memory>
#include <string>

#include <curl/curl.h>

#include "base/Log.h"
#include "http/CancellablePerform.h"
#include "http/CurlLibrary.h"
#include "http/CurlOptions.h"
#include "text/CodePage.h"

namespace velmora::http {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};

struct Sink {
    ByteBuffer body;
    std::size_t maxBytes;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* sink) {
    auto& target = *static_cast<Sink*>(sink);
    const std::size_t length = size * count;
    // The body never grows past maxBytes, so the subtraction cannot wrap, whereas adding length to
    // the size could. With a limit of 100 and 90 bytes held, a block of 11 is refused.
    if (length > target.maxBytes - target.body.size()) {
        return 0;  // over the limit: curl ends the transfer with a write error
    }
    target.body.insert(target.body.end(), reinterpret_cast<const std::uint8_t*>(data),
                       reinterpret_cast<const std::uint8_t*>(data) + length);
    return length;
}

void logTransfer(base::LogLevel level, const Text& url, const std::string& outcome) {
    // Asked first so that the address is not converted and joined for a message nobody takes.
    if (base::logEnabled(base::LogArea::Http, level)) {
        base::logMessage(base::LogArea::Http, level, "GET " + text::gbkToUtf8(url) + ": " + outcome);
    }
}

}  // namespace

std::optional<ByteBuffer> blockingGet(const Text& url, const BlockingGetOptions& options) {
    if (!ensureCurlGlobal()) {
        return std::nullopt;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl().easy_init());
    if (!easy) {
        return std::nullopt;
    }
    Sink sink{{}, options.maxBytes};
    const auto milliseconds = static_cast<long>(options.timeout.count());
    CurlOptionSetter set(easy.get());
    setCommonOptions(set, "");
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_TIMEOUT_MS, milliseconds);
    set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds);
    if (options.maxBytes < static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max())) {
        // An announced body over the limit fails before a byte of it is read.
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    }
    set(CURLOPT_FAILONERROR, options.failOnErrorStatus ? 1L : 0L);
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, &sink);
    if (!set.ok()) {
        logTransfer(base::LogLevel::Warning, url, "the transfer could not be set up");
        return std::nullopt;
    }
    const CURLcode result = performCancellable(easy.get(), options.cancel);
    if (result != CURLE_OK) {
        // A cancel is the close, not a fault of the server.
        const bool cancelled = options.cancel != nullptr && options.cancel->cancelled();
        logTransfer(cancelled ? base::LogLevel::Debug : base::LogLevel::Warning, url,
                    std::string("failed: ") + curl().easy_strerror(result));
        return std::nullopt;
    }
    logTransfer(base::LogLevel::Debug, url, std::to_string(sink.body.size()) + " bytes");
    return std::move(sink.body);
}

}  // namespace velmora::http
