// webRequest against real servers on 127.0.0.1 that the tests start: what goes out on the wire, what
// comes back, and how each kind of broken server ends the call.

#include "http/WebRequest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "http/CurlTransport.h"
#include "http/ErrorTexts.h"
#include "http/LoopbackSupport.h"
#include "http/TestNames.h"

namespace velmora::http {
namespace {

using loopback::Connection;
using loopback::Request;
using loopback::Response;
using testing_support::Gate;
using testing_support::headerValues;
using testing_support::Recorder;
using testing_support::waitUntil;
using Clock = std::chrono::steady_clock;

// The same two characters in both encodings: six bytes in UTF-8, four in GBK. The /utf8 page sends
// the first, and webRequest must return the second.
const Text kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
const Text kChineseGbk = "\xD6\xD0\xCE\xC4";

Response ok(std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Response{.status = 200, .reason = "OK", .headers = std::move(headers), .body = std::move(body)};
}

// Takes a view with its own length, so a body with a zero byte in it can be compared whole.
ByteBuffer bytes(std::string_view s) {
    return ByteBuffer(s.begin(), s.end());
}

// A server whose paths each answer or misbehave in one way; every request is recorded.
class Site {
public:
    explicit Site(const loopback::TlsIdentity* tls = nullptr)
        : server_([this](const Request& r, Connection& c) { handle(r, c); }, 0, tls) {}

    // The path is appended unchanged, so a test can pass a bare query, spaces or GBK bytes and see
    // what webRequest makes of them.
    std::string url(std::string_view path) const { return server_.baseUrl() + std::string(path); }
    std::uint16_t port() const { return server_.port(); }
    std::vector<Request> requests() const { return recorder_.all(); }
    std::size_t requestCount() const { return recorder_.size(); }
    // Needs at least one recorded request, since back() on an empty list is undefined. After a
    // followed redirect this is the request for the target, not the first one.
    Request last() const { return recorder_.all().back(); }
    // Opens the gate that the stalling paths wait at. Tests that use such a path call this at the
    // end, before the server is stopped.
    void release() { gate_.open(); }

private:
    void handle(const Request& r, Connection& c) {
        // Recorded before any answer, so a test can see that a request has arrived while its
        // handler is still stalling. The cancel test waits on exactly that.
        recorder_.add(r);
        const std::string& p = r.path;
        // Announces 100 bytes but carries only 10, so the client can tell that the body is cut
        // short, however the connection then ends.
        const std::string cutHead = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789";
        if (p == "/set-cookies") {
            // The two spellings differ from each other and from "Set-Cookie", so the tests can see
            // both being collected and rewritten.
            c.respond(ok("cookies", {{"set-cookie", "a=1; path=/"}, {"SET-COOKIE", "b=2"}}));
        } else if (p == "/redirect") {
            c.respond(
                {.status = 302, .reason = "Found", .headers = {{"Location", "/target"}}, .body = "moved"});
        } else if (p == "/redirect-with-cookie") {
            c.respond({.status = 302,
                       .reason = "Found",
                       .headers = {{"Set-Cookie", "r=1; path=/"}, {"Location", "/target"}},
                       .body = ""});
        } else if (p == "/redirect-ftp") {
            // Names the site's own port, so a client that did follow the ftp address would connect
            // here and not to some other server.
            c.respond({.status = 302,
                       .reason = "Found",
                       .headers = {{"Location", "ftp://127.0.0.1:" + std::to_string(port()) + "/x"}},
                       .body = ""});
        } else if (p == "/target") {
            c.respond(ok("arrived"));
        } else if (p == "/auth") {
            if (r.header("Authorization") == "Basic dXNlcjpwYXNz") {  // user:pass
                c.respond(ok("welcome"));
            } else {
                // Without the right credentials the answer is a normal 401 with a body, so
                // webRequest reports it as a status text and not as one of the numbered errors.
                c.respond({.status = 401,
                           .reason = "Unauthorized",
                           .headers = {{"WWW-Authenticate", "Basic realm=\"t\""}},
                           .body = "denied"});
            }
        } else if (p == "/cut-close") {
            c.send(cutHead);
        } else if (p == "/cut-reset") {
            c.send(cutHead);
            c.reset();
        } else if (p == "/cut-stall") {
            // Keeps the connection open after ten bytes, so only the client's time-out can end the
            // read.
            c.send(cutHead);
            gate_.wait(c);
        } else if (p == "/hang") {
            gate_.wait(c);
        } else if (p == "/partial-head") {
            // The header block stops in the middle of a field name and never reaches its blank
            // line, so the client has no complete answer.
            c.send("HTTP/1.1 200 OK\r\nContent-");
            gate_.wait(c);
        } else if (p == "/nothing") {
            c.send("");
        } else if (p == "/reset") {
            c.reset();
        } else if (p == "/utf8") {
            c.respond(
                ok("<html><head><meta charset=\"utf-8\"></head><body>" + kChineseUtf8 + "</body></html>"));
        } else if (p == "/zero") {
            // The length is given because a string built from the bare literal would end at the
            // zero byte after "abc".
            c.respond(ok(std::string("abc\0def", 7)));
        } else if (p == "/gzip") {
            // The header claims gzip, but the test expects the same six bytes back, so a client
            // that tried to unpack them would fail the comparison.
            c.respond(ok(std::string("\x1F\x8B\x08\x00zz", 6), {{"Content-Encoding", "gzip"}}));
        } else if (p == "/cookie-cr") {
            // Written out by hand so that the lone CR after "sid=1" goes over the wire exactly as
            // it stands. Content-Length 2 matches "ok".
            c.send(
                "HTTP/1.1 200 OK\r\nSet-Cookie: sid=1\rX-Injected: yes; path=/\r\nContent-Length: "
                "2\r\n\r\nok");
        } else if (p == "/chunked") {
            // Two chunks of 3 and 2 bytes and the closing zero chunk, which together make "abcde".
            c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
        } else if (p == "/big") {
            c.respond(ok(std::string(5 * 1024 * 1024, 'x')));
        } else {
            // Any other path, "/echo" among them, answers 200 with "ok"; tests use it when only
            // the request matters.
            c.respond(ok("ok"));
        }
    }

    Recorder recorder_;
    Gate gate_;
    loopback::LoopbackServer server_;  // last: stopped before what its handler uses
};

TEST(WebRequest, SendsTheDefaultHeadersWithAPlainGet) {
    Site site;
    Text message;
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .message = &message}), "ok");
    EXPECT_EQ(message, "200 OK");
    const Request r = site.last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/echo");
    std::vector<std::pair<std::string, std::string>> sent = r.headers;
    // Host carries the port, which differs between runs, so it is taken out here and checked on
    // its own below.
    std::erase_if(sent, [](const auto& h) { return h.first == "Host"; });
    const std::vector<std::pair<std::string, std::string>> expected{
        {"User-Agent", "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"},
        {"Accept", "text/html, application/xhtml+xml, */*"},
        {"Accept-Encoding", "gbk, GB2312"},
        {"Accept-Language", "zh-cn"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Cache-Control", "no-cache"},
    };
    // Comparing the whole list pins the order as well, and shows that no other header is sent, not
    // even one curl might add by itself.
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(site.port()));
}

// Header text as the caller passes it, and what the server must have received under one name.
struct HeaderCase {
    const char* name;
    Text headers;
    std::string header;
    std::vector<std::string> values;  // every value the server received under that name
};

// The rows show that the defaults are not all held back by the same rule: "user-agent" and
// "ACCEPT" in any case replace theirs, while Content-Type must be spelled exactly.
const HeaderCase kHeaderCases[] = {
    {"lower-case user-agent suppresses the default", "user-agent: X", "User-Agent", {"X"}},
    // Its probe is case-sensitive, so the default follows and replaces the caller's line.
    {"lower-case content-type does not",
     "content-type: text/plain",
     "Content-Type",
     {"application/x-www-form-urlencoded"}},
    {"exact Content-Type suppresses the default", "Content-Type: text/plain", "Content-Type", {"text/plain"}},
    {"caller Accept", "ACCEPT: text/plain", "Accept", {"text/plain"}},
    {"extra header alongside the defaults", "X-Custom: 1\r\nX-Other: 2", "X-Other", {"2"}},
    {"caller Cookie line", "Cookie: x=1", "Cookie", {"x=1"}},
    {"empty value is sent empty", "X-Empty:", "X-Empty", {""}},
};

class CallerHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(CallerHeaders, ReachTheServerAsTheProbeRulesSay) {
    const HeaderCase& c = GetParam();
    Site site;
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .headers = c.headers}), "ok");
    // All values under the name are compared, so a default sent next to the caller's line would
    // show up as a second entry.
    EXPECT_EQ(headerValues(site.last(), c.header), c.values);
}

INSTANTIATE_TEST_SUITE_P(Cases, CallerHeaders, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// An empty contentLength means that the server must see no such header, which is not the same as
// "0".
struct MethodCase {
    const char* name;
    std::int32_t method;
    Text body;
    std::string verb;
    std::string contentLength;
    Text result;
};

// "a=1&b=2" is seven bytes, hence "7". An empty POST still has to send length 0, while GET and
// HEAD send none. HEAD is answered with the usual 200, but its result is empty because such an
// answer carries no body.
const MethodCase kMethods[] = {
    {"get", 0, "", "GET", "", "ok"},
    {"post with a form body", 1, "a=1&b=2", "POST", "7", "ok"},
    {"empty post sends length 0", 1, "", "POST", "0", "ok"},
    {"head has no body", 2, "", "HEAD", "", ""},
    {"put", 3, "data", "PUT", "4", "ok"},
    {"unknown method 7 is a get", 7, "", "GET", "", "ok"},
    {"negative method is a get", -1, "", "GET", "", "ok"},
};

class Methods : public testing::TestWithParam<MethodCase> {};

TEST_P(Methods, SendVerbAndBody) {
    const MethodCase& c = GetParam();
    Site site;
    Text message;
    EXPECT_EQ(
        webRequest({.address = site.url("/echo"), .method = c.method, .body = c.body, .message = &message}),
        c.result);
    EXPECT_EQ(message, "200 OK");
    const Request r = site.last();
    EXPECT_EQ(r.method, c.verb);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.header("Content-Length"), c.contentLength);
    // curl can add "Expect: 100-continue" to an upload by itself and then wait for the server's
    // reply, so its absence is checked.
    EXPECT_TRUE(headerValues(r, "Expect").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Methods, testing::ValuesIn(kMethods),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(WebRequest, RequestTargetFollowsTheAddress) {
    Site site;
    // The last row needs the path sent as written: curl by default would shorten "/x/../y" to
    // "/y".
    const std::pair<Text, std::string> cases[] = {
        {site.url("?a=1"), "/"},  // a query with no path is not sent
        {site.url("/p?q=1#fragment"), "/p?q=1"},
        {site.url("/a b/\xD6\xD0"), "/a%20b/%E4%B8%AD"},  // spaces and GBK text escaped as UTF-8
        {site.url("/x/../y"), "/x/../y"},
    };
    for (const auto& [address, target] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(webRequest({.address = address}), "ok");
        EXPECT_EQ(site.last().target, target);
    }
}

TEST(WebRequest, SetCookieInMixedCaseIsCollectedAndRewritten) {
    Site site;
    // Starts with text in it to show that received cookies replace the old value and are not added
    // to it.
    Text received = "left over";
    Text headers;
    EXPECT_EQ(
        webRequest(
            {.address = site.url("/set-cookies"), .receivedCookies = &received, .responseHeaders = &headers}),
        "cookies");
    EXPECT_EQ(received, "a=1; b=2");
    EXPECT_NE(headers.find("\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"), Text::npos);
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(headers.ends_with("\r\n\r\n"));

    // The same variable is used again: an answer without cookies must empty it, or a caller would
    // take the previous answer's cookies for this one's.
    webRequest({.address = site.url("/echo"), .receivedCookies = &received});
    EXPECT_EQ(received, "");
}

// A bare CR inside a Set-Cookie line ends the line: the cookie stops there, and neither it nor the
// caller's cookie text can carry a header line into the next request.
TEST(WebRequest, LineBreakInsideASetCookieLineInjectsNothing) {
    Site site;
    Text cookies;
    Text headers;
    // In the header text the lone CR becomes a full CR LF. That puts the rest on a line of its
    // own, outside the cookie.
    webRequest({.address = site.url("/cookie-cr"), .cookies = &cookies, .responseHeaders = &headers});
    EXPECT_EQ(cookies, "sid=1");
    EXPECT_NE(headers.find("\r\nSet-Cookie: sid=1\r\nX-Injected: yes; path=/\r\n"), Text::npos) << headers;

    // Now the break is in the caller's own text. It goes out as a space, so the server sees one
    // Cookie line, "sid=1 X-Injected: yes", and no header of that name.
    cookies = "sid=1\rX-Injected: yes";
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .cookies = &cookies}), "ok");
    EXPECT_TRUE(headerValues(site.last(), "X-Injected").empty()) << site.last().head;
    EXPECT_EQ(headerValues(site.last(), "Cookie"), std::vector<std::string>{"sid=1 X-Injected: yes"});
}

TEST(WebRequest, CookiesRoundTrip) {
    Site site;
    // The server sets a=1 and b=2. The new b takes the place of b=0, and old=1, which the server
    // did not mention, is kept at the end.
    Text cookies = "old=1; b=0";
    webRequest({.address = site.url("/set-cookies"), .cookies = &cookies});
    EXPECT_EQ(headerValues(site.last(), "Cookie"), std::vector<std::string>{"old=1; b=0"});
    EXPECT_EQ(cookies, "a=1; b=2; old=1");
    // The merged text can be passed straight back: the second request sends it unchanged.
    webRequest({.address = site.url("/echo"), .cookies = &cookies});
    EXPECT_EQ(headerValues(site.last(), "Cookie"), std::vector<std::string>{"a=1; b=2; old=1"});
}

// Automatic cookie handling (on when cookies is passed at all) carries a cookie set by a redirect answer
// to the followed request; without it nothing is stored.
TEST(WebRequest, CookiesSetByARedirectFollowItOnlyWithCookieHandlingOn) {
    Site site;
    // Empty on purpose: a pointer to an empty text is enough to turn cookie handling on.
    Text cookies;
    EXPECT_EQ(webRequest({.address = site.url("/redirect-with-cookie"), .cookies = &cookies}), "arrived");
    // The text passed in was empty, so r=1 can only have come from the redirect answer.
    EXPECT_EQ(headerValues(site.last(), "Cookie"), std::vector<std::string>{"r=1"});
    EXPECT_EQ(cookies, "");  // the final answer set none

    EXPECT_EQ(webRequest({.address = site.url("/redirect-with-cookie")}), "arrived");
    EXPECT_TRUE(headerValues(site.last(), "Cookie").empty());
}

// headersStart is compared with the beginning of the header text, which shows whose answer was
// kept.
struct RedirectCase {
    const char* name;
    bool noRedirect;
    Text result;
    Text message;
    Text location;
    std::string headersStart;
};

// When the redirect is followed, location keeps its old value, since the final answer has no
// Location line. When it is not, the caller gets the 302 answer with its own body, "moved".
const RedirectCase kRedirects[] = {
    {"not followed", true, "moved", "302 Found", "/target", "HTTP/1.1 302 Found\r\n"},
    {"followed", false, "arrived", "200 OK", "untouched", "HTTP/1.1 200 OK\r\n"},
};

class Redirects : public testing::TestWithParam<RedirectCase> {};

TEST_P(Redirects, ReportTheFinalAnswer) {
    const RedirectCase& c = GetParam();
    Site site;
    Text message;
    Text location = "untouched";
    Text headers;
    EXPECT_EQ(webRequest({.address = site.url("/redirect"),
                          .responseHeaders = &headers,
                          .noRedirect = c.noRedirect,
                          .location = &location,
                          .message = &message}),
              c.result);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(location, c.location);
    EXPECT_TRUE(headers.starts_with(c.headersStart)) << headers;
    // The search starts at position 1 to skip the status line the text begins with; a second hit
    // would be another answer's block.
    EXPECT_EQ(headers.find("HTTP/1.1", 1), Text::npos) << "only the final answer's block";
}

INSTANTIATE_TEST_SUITE_P(Cases, Redirects, testing::ValuesIn(kRedirects),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(WebRequest, RedirectsNeverLeaveHttpAndHttps) {
    Site site;
    Text message;
    EXPECT_EQ(webRequest({.address = site.url("/redirect-ftp"), .message = &message}), "");
    // The refused redirect ends the call while it is receiving the answer, so the text is 712 even
    // though a 302 did arrive.
    EXPECT_EQ(message, gbk::kError712);
    // The one request is the original; the ftp address leads back to this site's port, and nothing
    // more arrived there.
    EXPECT_EQ(site.requestCount(), 1U);
}

// The path picks how the connection ends after the first ten bytes.
struct CutCase {
    const char* name;
    std::string path;
};

// A body that stops early is a failed read: the bytes that came are the result, and the status text
// replaces the 713 text because the headers were there.
class CutBody : public testing::TestWithParam<CutCase> {};

TEST_P(CutBody, KeepsTheBytesReadSoFar) {
    Site site;
    Text message;
    ByteBuffer body;
    // The one-second time-out matters for the stalled row, which would otherwise wait for the
    // 30-second default.
    EXPECT_EQ(webRequest({.address = site.url(GetParam().path),
                          .timeoutSeconds = 1,
                          .message = &message,
                          .responseBytes = &body}),
              "0123456789");
    EXPECT_EQ(message, "200 OK");
    EXPECT_EQ(body, bytes("0123456789"));
    // Lets the stalled handler go on; the other two paths do not wait at the gate.
    site.release();
}

INSTANTIATE_TEST_SUITE_P(Cases, CutBody,
                         testing::Values(CutCase{"closed", "/cut-close"}, CutCase{"reset", "/cut-reset"},
                                         CutCase{"stalled past the time-out", "/cut-stall"}),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// The path picks how the server fails to give a complete header block.
struct NoAnswerCase {
    const char* name;
    std::string path;
};

class NoAnswer : public testing::TestWithParam<NoAnswerCase> {};

TEST_P(NoAnswer, Is712) {
    Site site;
    Text message;
    // Holds a byte beforehand to show that a call without an answer leaves the buffer alone. In
    // the cut-body tests it is overwritten.
    ByteBuffer body{'u'};
    EXPECT_EQ(webRequest({.address = site.url(GetParam().path),
                          .timeoutSeconds = 1,
                          .message = &message,
                          .responseBytes = &body}),
              "");
    EXPECT_EQ(message, gbk::kError712);
    EXPECT_EQ(body, ByteBuffer{'u'});
    site.release();
}

INSTANTIATE_TEST_SUITE_P(Cases, NoAnswer,
                         testing::Values(NoAnswerCase{"never answers", "/hang"},
                                         NoAnswerCase{"half a header block", "/partial-head"},
                                         NoAnswerCase{"closes without a word", "/nothing"},
                                         NoAnswerCase{"resets without a word", "/reset"}),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

// The time-out given is the one honoured: a silent server ends the call after about a second, not 30.
TEST(WebRequest, SilentServerTimesOutAfterTheGivenSeconds) {
    Site site;
    Text message;
    const auto start = Clock::now();
    webRequest({.address = site.url("/hang"), .timeoutSeconds = 1, .message = &message});
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(message, gbk::kError712);
    // The lower bound shows that the call did wait and did not fail at once, with 100 ms allowed
    // for timer differences. The upper bound leaves room for a slow machine but lies well below 30
    // seconds.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    site.release();
}

TEST(WebRequest, RefusedConnectionIs711) {
    std::string address;
    {
        // A real server is started and stopped only to get a port that nothing listens on any
        // more. The address is copied out before the site is gone.
        Site closed;
        address = closed.url("/echo");
    }
    Text message;
    EXPECT_EQ(webRequest({.address = address, .message = &message}), "");
    // The refusal shows up as the send text, not as 703, the text of the connect step: the
    // connection is not tried until the request is sent.
    EXPECT_EQ(message, gbk::kError711);
}

TEST(WebRequest, PlainRequestsGoThroughTheForwardProxy) {
    Site site;
    testing_support::ForwardProxy proxy;
    Text message;
    EXPECT_EQ(webRequest({.address = site.url("/echo?x=1"),
                          .proxy = proxy.address(),
                          .proxyUserName = "pu",
                          .proxyPassword = "pp",
                          .message = &message}),
              "ok");
    EXPECT_EQ(message, "200 OK");
    ASSERT_EQ(proxy.requests().size(), 1U);
    const Request atProxy = proxy.requests().all().front();
    // A proxy is sent the full address as the target, while the site behind it sees only the path
    // and query, as checked below.
    EXPECT_EQ(atProxy.target, site.url("/echo?x=1"));
    EXPECT_EQ(atProxy.header("Proxy-Authorization"), "Basic cHU6cHA=");  // pu:pp
    EXPECT_EQ(site.last().target, "/echo?x=1");
    EXPECT_EQ(site.last().header("User-Agent"),
              "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
}

TEST(WebRequest, SecureRequestsTunnelThroughTheProxy) {
    // An https address must be tunnelled, so the proxy sees only the CONNECT. Its refusal is
    // enough for the test, and no server is needed at the address.
    testing_support::ForwardProxy proxy;  // refuses every CONNECT
    Text message;
    EXPECT_EQ(
        webRequest({.address = "https://127.0.0.1:9/secret", .proxy = proxy.address(), .message = &message}),
        "");
    EXPECT_EQ(message, gbk::kError711);
    ASSERT_EQ(proxy.requests().size(), 1U);
    EXPECT_EQ(proxy.requests().all().front().method, "CONNECT");
    // The tunnel request names host and port alone; the path "/secret" does not appear in it.
    EXPECT_EQ(proxy.requests().all().front().target, "127.0.0.1:9");
}

// A pair of credentials and the status text that the /auth path must lead to.
struct AuthCase {
    const char* name;
    Text user;
    Text password;
    Text message;
};

TEST(WebRequest, BasicAuthOnlyWithBothUserAndPassword) {
    Site site;
    // The site answers 200 only to user:pass. The two rows with half a pair get 401 because no
    // Authorization header is sent, the last row because the one sent is wrong.
    const AuthCase cases[] = {
        {"both", "user", "pass", "200 OK"},
        {"no password", "user", "", "401 Unauthorized"},
        {"no user", "", "pass", "401 Unauthorized"},
        {"wrong password", "user", "nope", "401 Unauthorized"},
    };
    for (const AuthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Text message;
        webRequest(
            {.address = site.url("/auth"), .userName = c.user, .password = c.password, .message = &message});
        EXPECT_EQ(message, c.message);
    }
    // Index 1 is the "no password" row: each row makes one request, in table order. It shows that
    // the header was missing altogether, which the 401 alone would not prove.
    EXPECT_TRUE(headerValues(site.requests()[1], "Authorization").empty());
}

TEST(WebRequest, Utf8PageWithAMetaCharsetComesBackInGbk) {
    Site site;
    ByteBuffer body;
    EXPECT_EQ(webRequest({.address = site.url("/utf8"), .responseBytes = &body}),
              "<html><head><meta charset=\"utf-8\"></head><body>" + kChineseGbk + "</body></html>");
    // responseBytes holds the page before conversion, so it is compared with the UTF-8 form.
    EXPECT_EQ(body,
              bytes("<html><head><meta charset=\"utf-8\"></head><body>" + kChineseUtf8 + "</body></html>"));
}

TEST(WebRequest, TextEndsAtAZeroByteButTheBytesDoNot) {
    Site site;
    ByteBuffer body;
    // The returned text stops after three characters, while responseBytes has all seven, so a
    // caller that wants binary data has to read the bytes.
    EXPECT_EQ(webRequest({.address = site.url("/zero"), .responseBytes = &body}), "abc");
    EXPECT_EQ(body, bytes(std::string_view("abc\0def", 7)));
}

TEST(WebRequest, BodyIsUsedAsReceived) {
    Site site;
    ByteBuffer body;
    webRequest({.address = site.url("/gzip"), .responseBytes = &body});
    // Nothing is unpacked, whatever Content-Encoding says: the bytes are those the server sent.
    EXPECT_EQ(body, bytes(std::string_view("\x1F\x8B\x08\x00zz", 6)));
    EXPECT_EQ(site.last().header("Accept-Encoding"), "gbk, GB2312");

    EXPECT_EQ(webRequest({.address = site.url("/chunked")}), "abcde");  // chunking is transport, not content

    // The buffer still holds the gzip bytes from before, so the exact size also shows that it is
    // replaced and not appended to.
    webRequest({.address = site.url("/big"), .responseBytes = &body});
    EXPECT_EQ(body.size(), 5U * 1024 * 1024);
}

TEST(WebRequest, TlsPeersAreVerified) {
    // When the client drops the handshake, the server may write to a closed connection, and the
    // SIGPIPE this raises would end the test process by default.
    const testing_support::IgnoreSigpipe ignoreSigpipe;  // outlives the server below
    const loopback::TlsIdentity identity = testing_support::makeSelfSignedIdentity();
    Site site(&identity);
    ASSERT_TRUE(site.url("").starts_with("https://"));
    Text message;
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .message = &message}), "");
    EXPECT_EQ(message, gbk::kError711) << "a certificate nobody vouches for";

    // The server's certificate is self-signed, so it has to be given as a trusted one itself. The
    // same request that failed above now succeeds, which leaves trust as the only difference.
    CurlTransport trusting(CurlTransportOptions{.trustedCertificatesPem = identity.certificatePem});
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .message = &message}, trusting), "ok");
    EXPECT_EQ(message, "200 OK");

    // Same port and still the trusting transport; only the host name differs from the one in the
    // certificate. So the failure shows that the name is checked as well as the trust.
    const Text wrongName = "https://localhost:" + std::to_string(site.port()) + "/echo";
    EXPECT_EQ(webRequest({.address = wrongName, .message = &message}, trusting), "");
    EXPECT_EQ(message, gbk::kError711) << "the certificate names 127.0.0.1 only";
}

TEST(WebRequest, WorkerThreadsRequestAtTheSameTime) {
    Site site;
    std::vector<std::thread> workers;
    // Atomic because all workers raise it; it is read after the joins.
    std::atomic<int> good{0};
    for (int i = 0; i < 8; ++i) {
        workers.emplace_back([&] {
            // Each worker has its own cookie text, so a mix-up between simultaneous requests would
            // show as a wrong merge result.
            Text cookies;
            if (webRequest({.address = site.url("/set-cookies"), .cookies = &cookies}) == "cookies" &&
                cookies == "a=1; b=2") {
                ++good;
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(good.load(), 8);
}

TEST(CancelToken, StopsTransfersInProgressAtOnce) {
    Site site;
    CancelToken token;
    constexpr int kWorkers = 3;
    // Sized before the threads start, so the addresses handed to them stay valid, and each thread
    // writes to its own element.
    std::vector<Text> messages(kWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        // The index is copied because the loop changes it while the threads run; the rest is
        // shared by reference.
        workers.emplace_back(
            [&, i] { webRequest({.address = site.url("/hang"), .message = &messages[i]}, token); });
    }
    // All three requests must have reached the server first. A request started after the cancel
    // would end with 711, as the next test shows, and not with 712.
    ASSERT_TRUE(waitUntil([&] { return site.requestCount() == kWorkers; }));
    const auto start = Clock::now();
    token.cancel();
    for (auto& w : workers) {
        w.join();
    }
    // The handlers are still held at the gate, so only the cancel can have ended the calls this
    // early.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "far below the 30 s time-out";
    for (const Text& message : messages) {
        EXPECT_EQ(message, gbk::kError712);
    }
    site.release();
}

TEST(CancelToken, LaterRequestsFailBeforeTouchingTheNetwork) {
    Site site;
    CancelToken token;
    token.cancel();
    Text message;
    EXPECT_EQ(webRequest({.address = site.url("/echo"), .message = &message}, token), "");
    // A token cancelled beforehand stops the call at the send step, hence 711 where a transfer in
    // progress gives 712.
    EXPECT_EQ(message, gbk::kError711);
    EXPECT_EQ(site.requestCount(), 0U);
}

TEST(CancelToken, UnrelatedRequestsAreNotDisturbed) {
    Site site;
    CancelToken token;
    // The same token serves two requests in a row: a finished request leaves it usable and not
    // cancelled.
    EXPECT_EQ(webRequest({.address = site.url("/echo")}, token), "ok");
    EXPECT_EQ(webRequest({.address = site.url("/echo")}, token), "ok");
    EXPECT_FALSE(token.cancelled());
}

}  // namespace
}  // namespace velmora::http
