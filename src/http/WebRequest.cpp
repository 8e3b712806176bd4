#include "http/WebRequest.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "base/Log.h"
#include "http/CookieMerge.h"
#include "http/CrackedUrl.h"
#include "http/CurlTransport.h"
#include "http/DecodeResponse.h"
#include "http/RegexMatcher.h"
#include "http/RequestError.h"
#include "http/RequestHeaders.h"
#include "http/ResponseHead.h"
#include "text/CodePage.h"

// The platform version of this routine lets the calling thread process its window messages while it
// reads the response headers and before it closes its handles. Our callers are worker threads without
// windows (and velmora-cli's only thread), so there is nothing to pump here.

namespace velmora::http {

namespace {

constexpr int kDefaultTimeoutMilliseconds = 30000;

Text verbOf(std::int32_t method) {
    static constexpr std::array<std::string_view, 4> kVerbs{"GET", "POST", "HEAD", "PUT"};
    return Text(method >= 0 && method < 4 ? kVerbs[static_cast<std::size_t>(method)] : kVerbs[0]);
}

int timeoutMilliseconds(std::int32_t seconds) {
    if (seconds <= 0) {
        return kDefaultTimeoutMilliseconds;
    }
    // Clamped rather than left to overflow into a negative time-out.
    return static_cast<int>(
        std::min<std::int64_t>(std::int64_t{seconds} * 1000, std::numeric_limits<int>::max()));
}

// The one place a failure becomes its numbered text, and the one place it is logged.
void report(const WebRequest& request, RequestError error) {
    if (base::logEnabled(base::LogArea::Http, base::LogLevel::Warning)) {
        base::logWarning(base::LogArea::Http, text::gbkToUtf8(Text(errorText(error))) + " " +
                                                  verbOf(request.method) + " " +
                                                  text::gbkToUtf8(request.address));
    }
    if (request.message != nullptr) {
        *request.message = Text(errorText(error));
    }
    if (request.error != nullptr) {
        *request.error = error;
    }
}

Text fail(const WebRequest& request, RequestError error) {
    report(request, error);
    return {};
}

}  // namespace

Text webRequest(const WebRequest& request) {
    CurlTransport transport;
    return webRequest(request, transport);
}

Text webRequest(const WebRequest& request, CancelToken& cancel) {
    CurlTransport transport(CurlTransportOptions{.cancel = &cancel});
    return webRequest(request, transport);
}

Text webRequest(const WebRequest& request, HttpTransport& transport) {
    RegexMatcher matcher;  // serves the charset detection; one per call
    if (request.error != nullptr) {
        *request.error = RequestError::none;
    }
    if (request.bodyCut != nullptr) {
        *request.bodyCut = false;
    }
    if (!transport.available()) {
        return fail(request, RequestError::platform);
    }
    const auto url = crackUrl(request.address);
    if (!url) {
        return fail(request, RequestError::address);
    }
    // A named proxy applies to plain requests as "http=host:port"; a secure request names it as is.
    const Text proxyName = request.proxy.empty() ? Text()
                           : url->secure         ? request.proxy
                                                 : "http=" + request.proxy;
    const auto exchange = transport.openSession(proxyName);
    if (!exchange) {
        return fail(request, RequestError::session);
    }
    if (!exchange->connect(url->host, url->port)) {
        return fail(request, RequestError::connection);
    }
    if (!exchange->openRequest(verbOf(request.method), objectName(*url), url->secure)) {
        return fail(request, RequestError::request);
    }
    if (!exchange->setTimeouts(timeoutMilliseconds(request.timeoutSeconds)) ||
        !exchange->setLimits(std::max(request.maxTime, std::chrono::milliseconds(0)), request.maxBodyBytes)) {
        return fail(request, RequestError::timeouts);
    }
    if (!request.userName.empty() && !request.password.empty() &&
        !exchange->setCredentials(AuthTarget::server, request.userName, request.password)) {
        return fail(request, RequestError::credentials);
    }
    if (!request.proxyUserName.empty() && !request.proxyPassword.empty() &&
        !exchange->setCredentials(AuthTarget::proxy, request.proxyUserName, request.proxyPassword)) {
        return fail(request, RequestError::credentials);
    }
    // Passing cookies at all, even empty, keeps automatic cookie handling on.
    if (!exchange->setAutomaticCookies(request.cookies != nullptr)) {
        return fail(request, RequestError::cookieOption);
    }
    if (request.noRedirect && !exchange->disableRedirects()) {
        return fail(request, RequestError::redirectOption);
    }
    const Text cookies = request.cookies != nullptr ? *request.cookies : Text();
    if (!exchange->addRequestHeaders(buildRequestHeaders(request.headers, cookies))) {
        return fail(request, RequestError::headers);
    }
    if (!exchange->send(request.body)) {
        return fail(request, RequestError::send);
    }
    if (!exchange->receiveResponse()) {
        return fail(request, RequestError::receive);
    }
    Text body;  // bytes, zeros included
    if (!exchange->readBodyText(body)) {
        if (exchange->bodyOverLimit()) {
            return fail(request, RequestError::read);
        }
        // Not the end: what came is used like a whole body, and the status text below replaces this.
        report(request, RequestError::read);
        if (request.bodyCut != nullptr) {
            *request.bodyCut = true;
        }
    }

    const auto rawHeaders = exchange->rawHeaders();
    if (!rawHeaders) {
        return {};
    }
    ResponseHead head = parseResponseHead(*rawHeaders);
    if (base::logEnabled(base::LogArea::Http, base::LogLevel::Debug)) {
        base::logDebug(base::LogArea::Http, verbOf(request.method) + " " + text::gbkToUtf8(request.address) +
                                                ": " + text::gbkToUtf8(head.statusText) + ", " +
                                                std::to_string(body.size()) + " bytes");
    }
    if (request.message != nullptr) {
        *request.message = std::move(head.statusText);
    }
    if (request.error != nullptr) {
        *request.error = RequestError::none;
    }
    if (request.responseHeaders != nullptr) {
        *request.responseHeaders = std::move(head.block);
    }
    if (request.location != nullptr && head.location) {
        *request.location = std::move(*head.location);
    }
    // The cookies of this response only: an out-parameter starts empty rather than appending to
    // whatever text the caller left in it.
    Text& received = head.receivedCookies;
    Text& receivedCookies = request.receivedCookies != nullptr ? *request.receivedCookies : received;
    if (request.receivedCookies != nullptr) {
        receivedCookies = received;
    }
    if (request.cookies != nullptr) {
        mergeCookies(*request.cookies, receivedCookies);  // takes the spaces out of receivedCookies too
    }
    if (request.responseBytes != nullptr) {
        request.responseBytes->assign(body.begin(), body.end());
    }
    return decodeResponseText(std::move(body), matcher);
}

}  // namespace velmora::http
