#include "http/CurlExchange.h"

#include <algorithm>
#include <string_view>

#include "base/AsciiText.h"
#include "http/CurlLibrary.h"
#include "http/CurlOptions.h"
#include "http/CurlUrl.h"
#include "http/RequestHeaders.h"
#include "http/ResponseHead.h"

namespace velmora::http {

// How the request steps and their failure texts map onto libcurl:
//
//   step (text)            libcurl counterpart
//   platform check (700)   curl_global_init succeeded and the library carries http and https
//                          (CurlTransport::available)
//   cracking (701)         our own cracker (CrackedUrl): http or https, a host, a valid port
//   session (702)          curl_easy_init / curl_multi_init and the proxy options; an unusable proxy name.
//                          Named proxies: "http=host:port" (plain requests) and "host:port" (secure ones)
//                          both become CURLOPT_PROXY "http://host:port" (port 80 when none is given), so
//                          the proxy serves both; https goes through it with CONNECT. No proxy is
//                          CURLOPT_PROXY "", which also ignores the proxy environment variables.
//   connection (703)       the host and port pass curl's URL parser (nothing is sent yet)
//   request (704)          the full URL passes curl's URL parser, the verb is one of the four
//   time-outs (705)        CURLOPT_CONNECTTIMEOUT_MS (resolve and connect), plus our own watchdog: once
//                          connected, no data either way for that long ends the transfer
//   credentials (707)      CURLOPT_USERNAME/PASSWORD, PROXYUSERNAME/PASSWORD with Basic
//   cookie option (708)    CURLOPT_COOKIEFILE "" switches the in-memory cookie engine on, so cookies set
//                          by a redirect answer go out with the followed request, as automatic cookie
//                          handling does. Revocation checking has no counterpart we can switch on
//                          without also demanding OCSP stapling, so it is left out.
//   redirects (709)        CURLOPT_FOLLOWLOCATION 0 (otherwise 1, at most 10, http and https only)
//   headers (710)          CURLOPT_HTTPHEADER; a line without a name fails
//   send (711)             the transfer failed before the request was out: resolve, connect, proxy
//                          tunnel, TLS handshake and certificate checks, writing the request; also a
//                          cancelled token before the start
//   receive (712)          the request was out but no final header block arrived: time-out, empty or
//                          garbled reply, reset, a redirect that cannot be followed
//   read (713)             the final header block arrived but the body did not complete: reset, time-out,
//                          fewer bytes than Content-Length; the bytes read so far are kept
//
// The whole transfer runs inside send(); receiveResponse() and readBody() report how far it got. A
// cancel in flight ends the transfer like a time-out at the point it reached.

namespace {

constexpr curl_off_t kMaxReserve = curl_off_t{64} * 1024 * 1024;

}  // namespace

std::unique_ptr<CurlExchange> CurlExchange::open(const Text& proxyName, const CurlTransportOptions& options) {
    std::optional<std::string> proxyUrl;
    if (!proxyName.empty()) {
        proxyUrl = curlProxyUrl(proxyName);
        if (!proxyUrl) {
            return nullptr;
        }
    }
    CURL* easy = curl().easy_init();
    CURLM* multi = curl().multi_init();
    if (easy == nullptr || multi == nullptr) {
        curl().easy_cleanup(easy);
        curl().multi_cleanup(multi);
        return nullptr;
    }
    std::unique_ptr<CurlExchange> exchange(new CurlExchange(easy, multi, options.cancel));

    CurlOptionSetter set(easy);
    setCommonOptions(set, proxyUrl ? proxyUrl->c_str() : "");
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    set(CURLOPT_HEADERDATA, exchange.get());
    set(CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    set(CURLOPT_WRITEDATA, exchange.get());
    set(CURLOPT_PREREQFUNCTION, &CurlExchange::onConnected);
    set(CURLOPT_PREREQDATA, exchange.get());
    set(CURLOPT_XFERINFOFUNCTION, &CurlExchange::onProgress);
    set(CURLOPT_XFERINFODATA, exchange.get());
    set(CURLOPT_NOPROGRESS, 0L);
    if (!options.trustedCertificatesPem.empty()) {
        curl_blob blob{const_cast<char*>(options.trustedCertificatesPem.data()),
                       options.trustedCertificatesPem.size(), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
    }
    return set.ok() ? std::move(exchange) : nullptr;
}

CurlExchange::CurlExchange(CURL* easy, CURLM* multi, CancelToken* cancel)
    : easy_(easy), multi_(multi), cancel_(cancel) {
}

CurlExchange::~CurlExchange() {
    curl().multi_cleanup(multi_);
    curl().easy_cleanup(easy_);
    curl().slist_free_all(headerList_);
}

bool CurlExchange::connect(const Text& host, std::uint16_t port) {
    if (host.empty() || port == 0 || !curlParsesUrl(requestUrl(false, host, port, "/"))) {
        return false;
    }
    host_ = host;
    port_ = port;
    return true;
}

bool CurlExchange::openRequest(const Text& verb, const Text& objectName, bool secure) {
    if (objectName.empty() || objectName.front() != '/') {
        return false;
    }
    const std::string url = requestUrl(secure, host_, port_, objectName);
    if (!curlParsesUrl(url) || curl().easy_setopt(easy_, CURLOPT_URL, url.c_str()) != CURLE_OK) {
        return false;
    }
    verb_ = verb;
    return verb_ == "GET" || verb_ == "POST" || verb_ == "HEAD" || verb_ == "PUT";
}

bool CurlExchange::setTimeouts(int milliseconds) {
    if (milliseconds <= 0) {
        return false;
    }
    timeout_ = std::chrono::milliseconds(milliseconds);
    return curl().easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(milliseconds)) == CURLE_OK;
}

bool CurlExchange::setLimits(std::chrono::milliseconds total, std::size_t maxBodyBytes) {
    if (total.count() < 0) {
        return false;
    }
    maxBodyBytes_ = maxBodyBytes;
    // curl's own overall time-out covers every phase: a trickling body, a head sent a line at a time,
    // interim answers without end. Zero leaves it off.
    return curl().easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count())) == CURLE_OK;
}

bool CurlExchange::setCredentials(AuthTarget target, const Text& userName, const Text& password) {
    const bool server = target == AuthTarget::server;
    return curl().easy_setopt(easy_, server ? CURLOPT_USERNAME : CURLOPT_PROXYUSERNAME, userName.c_str()) ==
               CURLE_OK &&
           curl().easy_setopt(easy_, server ? CURLOPT_PASSWORD : CURLOPT_PROXYPASSWORD, password.c_str()) ==
               CURLE_OK &&
           curl().easy_setopt(easy_, server ? CURLOPT_HTTPAUTH : CURLOPT_PROXYAUTH,
                              static_cast<unsigned long>(CURLAUTH_BASIC)) == CURLE_OK;
}

bool CurlExchange::setAutomaticCookies(bool enabled) {
    // Off is libcurl's default: without a cookie file the engine neither stores nor sends anything.
    return !enabled || curl().easy_setopt(easy_, CURLOPT_COOKIEFILE, "") == CURLE_OK;
}

bool CurlExchange::disableRedirects() {
    followRedirects_ = false;
    return curl().easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
}

bool CurlExchange::addRequestHeaders(const Text& headerText) {
    const auto lines = headerLinesToSend(headerText);
    if (!lines) {
        return false;
    }
    bool hasExpect = false;
    for (const Text& line : *lines) {
        const std::string_view name(line.data(), line.find(':'));
        hasExpect = hasExpect || base::equalsIgnoreCase(name, "expect");
        std::string entry = line;
        // curl drops a "Name:" line with nothing after the colon; "Name;" is its way to send it empty.
        if (std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, entry.end(),
                        [](char c) { return c == ' ' || c == '\t'; })) {
            entry = std::string(name) + ";";
        }
        curl_slist* grown = curl().slist_append(headerList_, entry.c_str());
        if (grown == nullptr) {
            return false;
        }
        headerList_ = grown;
    }
    if (!hasExpect) {
        // The platform never waits for "100 Continue" before a body; an empty Expect stops curl doing so.
        curl_slist* grown = curl().slist_append(headerList_, "Expect:");
        if (grown == nullptr) {
            return false;
        }
        headerList_ = grown;
    }
    return curl().easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_) == CURLE_OK;
}

bool CurlExchange::applyMethod() {
    const auto size = static_cast<curl_off_t>(requestBody_.size());
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl().easy_setopt(easy_, option, value) == CURLE_OK;
    };
    if (verb_ == "GET" && requestBody_.empty()) {
        set(CURLOPT_HTTPGET, 1L);
    } else if (verb_ == "HEAD" && requestBody_.empty()) {
        set(CURLOPT_NOBODY, 1L);
    } else {
        // POST keeps curl's own verb so that a 301/302/303 turns it into a GET, as browsers do.
        set(CURLOPT_POSTFIELDSIZE_LARGE, size);
        set(CURLOPT_POSTFIELDS, requestBody_.data());
        if (verb_ != "POST") {
            set(CURLOPT_CUSTOMREQUEST, verb_.c_str());
        }
        if (verb_ == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        }
    }
    return ok;
}

bool CurlExchange::send(const Text& body) {
    requestBody_ = body;
    if (!applyMethod()) {
        outcome_ = Outcome::sendFailed;
        return false;
    }
    runTransfer();
    return outcome_ != Outcome::sendFailed;
}

bool CurlExchange::receiveResponse() {
    return outcome_ == Outcome::complete || outcome_ == Outcome::readFailed || outcome_ == Outcome::overLimit;
}

bool CurlExchange::readBody(ByteBuffer& body) {
    body.insert(body.end(), body_.begin(), body_.end());
    body_.clear();
    return outcome_ == Outcome::complete;
}

bool CurlExchange::readBodyText(Text& body) {
    if (body.empty()) {
        body.swap(body_);
    } else {
        body.append(body_);
    }
    body_.clear();
    return outcome_ == Outcome::complete;
}

std::optional<Text> CurlExchange::rawHeaders() {
    if (!blockComplete_ || block_.empty()) {
        return std::nullopt;
    }
    return block_;
}

void CurlExchange::runTransfer() {
    std::uint64_t subscription = 0;
    if (cancel_ != nullptr) {
        CURLM* multi = multi_;
        subscription = cancel_->subscribe([multi] { curl().multi_wakeup(multi); });
        if (subscription == 0) {
            outcome_ = Outcome::sendFailed;  // shutting down: never touch the network
            return;
        }
    }
    if (curl().multi_add_handle(multi_, easy_) != CURLM_OK) {
        if (cancel_ != nullptr) {
            cancel_->unsubscribe(subscription);
        }
        outcome_ = Outcome::sendFailed;
        return;
    }

    CURLcode result = CURLE_OK;
    bool aborted = false;
    for (;;) {
        int running = 0;
        if (curl().multi_perform(multi_, &running) != CURLM_OK) {
            aborted = true;
            break;
        }
        bool done = false;
        int queued = 0;
        while (CURLMsg* msg = curl().multi_info_read(multi_, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        if (done) {
            break;
        }
        if (cancel_ != nullptr && cancel_->cancelled()) {
            aborted = true;
            break;
        }
        // Before the connection stands, curl's connect time-out rules; after it, silence for the
        // time-out in either direction ends the transfer.
        auto wait = std::chrono::milliseconds(1000);
        if (connected_) {
            const auto silent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_);
            if (silent >= timeout_) {
                aborted = true;
                break;
            }
            wait = std::min(wait, timeout_ - silent);
        }
        if (curl().multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()) + 1, nullptr) != CURLM_OK) {
            aborted = true;
            break;
        }
    }
    curl().easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded_);
    curl().multi_remove_handle(multi_, easy_);
    if (cancel_ != nullptr) {
        cancel_->unsubscribe(subscription);
    }
    outcome_ = classify(result, aborted);
}

CurlExchange::Outcome CurlExchange::classify(CURLcode result, bool aborted) const {
    if (overLimit_) {
        return Outcome::overLimit;
    }
    if (!aborted && result == CURLE_OK) {
        return finalBlockComplete() ? Outcome::complete : Outcome::receiveFailed;
    }
    if (finalBlockComplete()) {
        return Outcome::readFailed;
    }
    if (anyHeader_) {
        return Outcome::receiveFailed;  // a partial block, or a redirect that could not be followed
    }
    if (!connected_ || result == CURLE_SEND_ERROR ||
        uploaded_ < static_cast<curl_off_t>(requestBody_.size())) {
        return Outcome::sendFailed;
    }
    return Outcome::receiveFailed;
}

// True once the header block of the response that ends the exchange is in: not an interim 1xx and not
// a redirect that curl goes on to follow.
bool CurlExchange::finalBlockComplete() const {
    if (!blockComplete_) {
        return false;
    }
    const ResponseHead head = parseResponseHead(block_);
    const int code = head.statusCode;
    if (code >= 100 && code < 200) {
        return false;
    }
    const bool redirect = code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
    return !(followRedirects_ && redirect && head.hasLocationField);
}

std::size_t CurlExchange::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<CurlExchange*>(self);
    const std::size_t length = size * count;
    std::string_view line(data, length);
    exchange.lastActivity_ = Clock::now();
    exchange.anyHeader_ = true;
    if (line.starts_with("HTTP/")) {
        // A new response (after a 1xx or a followed redirect): only the last one is reported.
        exchange.block_.clear();
        exchange.body_.clear();
        exchange.blockComplete_ = false;
    } else if (exchange.blockComplete_) {
        return length;  // trailers after a chunked body are not part of the header block
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (!line.empty() && line.find('\r') != std::string_view::npos) {
        // curl ends lines at LF only; a bare CR inside one ends a line here, so that a cookie cannot
        // carry the start of another header line into the caller's cookie text.
        for (std::size_t start = 0; start <= line.size();) {
            const std::size_t end = std::min(line.find('\r', start), line.size());
            if (end > start) {
                exchange.block_.append(line.substr(start, end - start)).append("\r\n");
            }
            start = end + 1;
        }
        return length;
    }
    if (line.empty()) {
        exchange.blockComplete_ = true;
        curl_off_t length = -1;
        if (curl().easy_getinfo(exchange.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
            length > 0 && static_cast<std::uint64_t>(length) > exchange.maxBodyBytes_ &&
            exchange.verb_ != "HEAD" && exchange.finalBlockComplete()) {
            // An announced body over the limit is refused before a byte of it is read.
            exchange.overLimit_ = true;
            exchange.body_.clear();
            return 0;
        }
        if (length > 0) {
            // Room for the announced body, but not more than a sane page on the word of a server.
            exchange.body_.reserve(static_cast<std::size_t>(std::min<curl_off_t>(length, kMaxReserve)));
        }
    } else {
        exchange.block_.append(line);
    }
    exchange.block_.append("\r\n");
    return length;
}

std::size_t CurlExchange::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& exchange = *static_cast<CurlExchange*>(self);
    const std::size_t length = size * count;
    exchange.lastActivity_ = Clock::now();
    if (length > exchange.maxBodyBytes_ - std::min(exchange.body_.size(), exchange.maxBodyBytes_)) {
        // Over the limit: curl ends the transfer on the short count, the rest stays unread.
        exchange.overLimit_ = true;
        exchange.body_.clear();
        exchange.body_.shrink_to_fit();
        return 0;
    }
    exchange.body_.append(data, length);
    return length;
}

int CurlExchange::onConnected(void* self, char* /*primaryIp*/, char* /*localIp*/, int /*primaryPort*/,
                              int /*localPort*/) {
    auto& exchange = *static_cast<CurlExchange*>(self);
    exchange.connected_ = true;
    exchange.lastActivity_ = Clock::now();
    return CURL_PREREQFUNC_OK;
}

int CurlExchange::onProgress(void* self, curl_off_t /*downloadTotal*/, curl_off_t /*downloaded*/,
                             curl_off_t /*uploadTotal*/, curl_off_t uploaded) {
    auto& exchange = *static_cast<CurlExchange*>(self);
    if (uploaded > exchange.uploaded_) {
        exchange.uploaded_ = uploaded;
        exchange.lastActivity_ = Clock::now();
    }
    return 0;
}

}  // namespace velmora::http
