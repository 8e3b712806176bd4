#include "http/WebRequest.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>

#include "http/CookieMerge.h"
#include "http/CrackedUrl.h"
#include "http/CurlTransport.h"
#include "http/DecodeResponse.h"
#include "http/RegexMatcher.h"
#include "http/RequestHeaders.h"
#include "text/GbkLiterals.h"
#include "text/TextBetween.h"

// The platform version of this routine lets the calling thread process its window messages while it
// reads the response headers and before it closes its handles. Our callers are worker threads without
// windows (or the UI thread, which Qt keeps alive on its own), so there is nothing to pump here.

namespace velmora::http {

namespace {

constexpr int kDefaultTimeoutMilliseconds = 30000;

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                      [](char a, char b) { return lower(a) == lower(b); });
}

// Every occurrence of find, in any letter case, replaced by replacement.
Text replacedIgnoreCase(std::string_view text, std::string_view find, std::string_view replacement) {
    Text out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (startsWithIgnoreCase(text.substr(i), find)) {
            out.append(replacement);
            i += find.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string_view trimmedSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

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

// "200 OK" from "HTTP/1.1 200 OK\r\n...": from the tenth character up to the next CR LF.
Text statusText(const Text& block) {
    if (block.size() <= 9) {
        return {};
    }
    const std::size_t end = block.find("\r\n", 9);
    return block.substr(9, end == Text::npos ? Text::npos : end - 9);
}

// The cookie of one "Set-Cookie" line: up to its first attribute, trimmed of spaces.
Text cookieOfLine(const Text& line) {
    if (line.find(';') != Text::npos) {
        return Text(trimmedSpaces(text::textBetween(line, "Set-Cookie:", ";")));
    }
    return Text(trimmedSpaces(replacedIgnoreCase(line, "Set-Cookie:", "")));
}

Text fail(const WebRequest& request, std::string_view text) {
    if (request.message != nullptr) {
        *request.message = Text(text);
    }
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
    if (!transport.available()) {
        return fail(request, gbk::kError700);
    }
    const auto url = crackUrl(request.address);
    if (!url) {
        return fail(request, gbk::kError701);
    }
    // A named proxy applies to plain requests as "http=host:port"; a secure request names it as is.
    const Text proxyName = request.proxy.empty() ? Text()
                           : url->secure         ? request.proxy
                                                 : "http=" + request.proxy;
    const auto exchange = transport.openSession(proxyName);
    if (!exchange) {
        return fail(request, gbk::kError702);
    }
    if (!exchange->connect(url->host, url->port)) {
        return fail(request, gbk::kError703);
    }
    if (!exchange->openRequest(verbOf(request.method), objectName(*url), url->secure)) {
        return fail(request, gbk::kError704);
    }
    if (!exchange->setTimeouts(timeoutMilliseconds(request.timeoutSeconds))) {
        return fail(request, gbk::kError705);
    }
    if (!request.userName.empty() && !request.password.empty() &&
        !exchange->setCredentials(AuthTarget::server, request.userName, request.password)) {
        return fail(request, gbk::kError707);
    }
    if (!request.proxyUserName.empty() && !request.proxyPassword.empty() &&
        !exchange->setCredentials(AuthTarget::proxy, request.proxyUserName, request.proxyPassword)) {
        return fail(request, gbk::kError707);
    }
    // Passing cookies at all, even empty, keeps automatic cookie handling on.
    if (!exchange->setAutomaticCookies(request.cookies != nullptr)) {
        return fail(request, gbk::kError708);
    }
    if (request.noRedirect && !exchange->disableRedirects()) {
        return fail(request, gbk::kError709);
    }
    const Text cookies = request.cookies != nullptr ? *request.cookies : Text();
    if (!exchange->addRequestHeaders(buildRequestHeaders(request.headers, cookies))) {
        return fail(request, gbk::kError710);
    }
    if (!exchange->send(request.body)) {
        return fail(request, gbk::kError711);
    }
    if (!exchange->receiveResponse()) {
        return fail(request, gbk::kError712);
    }
    Text body;  // bytes, zeros included
    if (!exchange->readBodyText(body) && request.message != nullptr) {
        // Not the end: what came is used like a whole body, and the status text below replaces this.
        *request.message = Text(gbk::kError713);
    }

    const auto rawHeaders = exchange->rawHeaders();
    if (!rawHeaders) {
        return {};
    }
    if (request.message != nullptr) {
        *request.message = statusText(*rawHeaders);
    }
    const Text block = replacedIgnoreCase(*rawHeaders, "Set-Cookie", "Set-Cookie");
    if (request.responseHeaders != nullptr) {
        *request.responseHeaders = block;
    }

    // The cookies of this response only: an out-parameter starts empty rather than appending to
    // whatever text the caller left in it.
    Text received;
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find("\r\n", start);
        if (end == Text::npos) {
            end = block.size();
        }
        const Text line = block.substr(start, end - start);
        start = end + 2;
        if (line.find("Set-Cookie") != Text::npos) {
            received.append(cookieOfLine(line)).append("; ");
        }
        if (request.location != nullptr && startsWithIgnoreCase(line, "Location: ")) {
            *request.location = line.substr(10);
        }
    }
    if (received.size() >= 2) {
        received.resize(received.size() - 2);
    }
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
