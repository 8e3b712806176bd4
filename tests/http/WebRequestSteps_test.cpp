// webRequest driven through a scripted transport: which text each failing step yields, what reaches the
// transport, and how the response is taken apart. No network.

#include <algorithm>
#include <climits>
#include <string_view>

#include <gtest/gtest.h>

#include "http/ErrorTexts.h"
#include "http/TestNames.h"
#include "http/WebRequest.h"
#include "support/ScriptedTransport.h"

namespace velmora::http {
namespace {

using velmora::testing::Calls;
using velmora::testing::Script;
using velmora::testing::ScriptedTransport;
using velmora::testing::Step;

// Every output with a value in it, so that a test can tell which ones a call wrote.
struct Outputs {
    // The starting values are ones the tests do not expect a successful call to produce. Even
    // error starts at read rather than none, so a call that reports success has to write it.
    Text cookies = "old=1";
    Text receivedCookies = "untouched";
    Text responseHeaders = "untouched";
    Text location = "untouched";
    Text message = "untouched";
    ByteBuffer responseBytes{'u'};
    RequestError error = RequestError::read;

    // The request points into this object, so the Outputs must stay alive and in place until
    // webRequest has returned.
    WebRequest request(Text address = "http://example.test/page") {
        return WebRequest{.address = std::move(address),
                          .cookies = &cookies,
                          .receivedCookies = &receivedCookies,
                          .responseHeaders = &responseHeaders,
                          .location = &location,
                          .message = &message,
                          .responseBytes = &responseBytes,
                          .error = &error};
    }
};

// One scripted failure with the message bytes and the error value it must produce.
struct FailureCase {
    const char* name;
    Step step;
    std::string_view text;
    RequestError error;
};

// Kept in the order in which webRequest runs the steps, because NoStepRunsAfterTheOneThatFailed
// uses the index here as a position in its own list. A new step has to go into both at the same
// place. 701 is absent since no transport step causes it: it comes from the address.
const FailureCase kFailures[] = {
    {"platform check 700", Step::available, gbk::kError700, RequestError::platform},
    {"session 702", Step::openSession, gbk::kError702, RequestError::session},
    {"connection 703", Step::connect, gbk::kError703, RequestError::connection},
    {"request 704", Step::openRequest, gbk::kError704, RequestError::request},
    {"time-outs 705", Step::setTimeouts, gbk::kError705, RequestError::timeouts},
    {"server credentials 707", Step::serverCredentials, gbk::kError707, RequestError::credentials},
    {"proxy credentials 707", Step::proxyCredentials, gbk::kError707, RequestError::credentials},
    {"cookie option 708", Step::automaticCookies, gbk::kError708, RequestError::cookieOption},
    {"redirect option 709", Step::disableRedirects, gbk::kError709, RequestError::redirectOption},
    {"headers 710", Step::addRequestHeaders, gbk::kError710, RequestError::headers},
    {"send 711", Step::send, gbk::kError711, RequestError::send},
    {"receive 712", Step::receiveResponse, gbk::kError712, RequestError::receive},
};

// Runs the same check for each row of kFailures.
class FailingStep : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingStep, YieldsItsTextAndTheEmptyResultAndTouchesNothingElse) {
    const FailureCase& c = GetParam();
    ScriptedTransport transport(Script{.failing = {c.step}});
    Outputs out;
    WebRequest request = out.request();
    // Redirects off and both pairs of credentials make the optional steps run. Without them
    // disableRedirects and the two credential steps would be skipped, and a script that fails one
    // of them would end in success.
    request.noRedirect = true;
    request.userName = "u";
    request.password = "p";
    request.proxy = "proxy.test:3128";
    request.proxyUserName = "pu";
    request.proxyPassword = "pp";

    EXPECT_EQ(webRequest(request, transport), "");
    EXPECT_EQ(out.message, c.text);
    EXPECT_EQ(out.error, c.error);
    // The passed cookies are checked too, since on success they are rewritten by the merge with
    // what the server set.
    EXPECT_EQ(out.cookies, "old=1");
    EXPECT_EQ(out.receivedCookies, "untouched");
    EXPECT_EQ(out.responseHeaders, "untouched");
    EXPECT_EQ(out.location, "untouched");
    EXPECT_EQ(out.responseBytes, ByteBuffer{'u'});
}

// Test names may hold only letters, digits and underscores, so caseName turns "platform check 700"
// into platform_check_700.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStep, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(WebRequestSteps, NoStepRunsAfterTheOneThatFailed) {
    // The full run up to the answer, in order. readBody and rawHeaders are left out because a
    // failure there does not end the call with a text of its own step.
    const std::vector<std::string> all{"available",
                                       "openSession",
                                       "connect",
                                       "openRequest",
                                       "setTimeouts",
                                       "serverCredentials",
                                       "proxyCredentials",
                                       "automaticCookies",
                                       "disableRedirects",
                                       "addRequestHeaders",
                                       "send",
                                       "receiveResponse"};
    for (std::size_t i = 0; i < std::size(kFailures); ++i) {
        SCOPED_TRACE(kFailures[i].name);
        ScriptedTransport transport(Script{.failing = {kFailures[i].step}});
        Outputs out;
        WebRequest request = out.request();
        request.noRedirect = true;
        // Any non-empty text will do to make both credential steps run. No proxy is set, and the
        // expected list still holds proxyCredentials: that step depends on the user name and
        // password alone.
        request.userName = request.password = request.proxyUserName = request.proxyPassword = "x";
        webRequest(request, transport);
        // The failing step is recorded as well, hence i + 1. For i = 2, connect, the list must be
        // available, openSession, connect and nothing more.
        EXPECT_EQ(transport.calls().steps, std::vector<std::string>(all.begin(), all.begin() + i + 1));
    }
}

TEST(WebRequestSteps, AnAddressThatCannotBeCrackedIs701BeforeAnySession) {
    // In turn: no scheme, a scheme other than http and https, nothing at all, and a scheme with no
    // host after it.
    for (const Text address : {"example.test/page", "ftp://example.test/", "", "http://"}) {
        SCOPED_TRACE(address);
        ScriptedTransport transport(Script{});
        Outputs out;
        EXPECT_EQ(webRequest(out.request(address), transport), "");
        EXPECT_EQ(out.message, gbk::kError701);
        // The platform check comes before the address is looked at, so available is recorded even
        // here, while no session is opened.
        EXPECT_EQ(transport.calls().steps, std::vector<std::string>{"available"});
    }
}

// A failed read is not the end: the bytes before it are processed, and the status text replaces 713.
TEST(WebRequestSteps, FailedReadKeepsTheBytesReadSoFar) {
    // The scripted transport delivers half the body on a failed read, so "abcd" arrives as "ab".
    ScriptedTransport transport(Script{.failing = {Step::readBody}, .body = "abcd"});
    Outputs out;
    EXPECT_EQ(webRequest(out.request(), transport), "ab");
    EXPECT_EQ(out.message, "200 OK");
    // The read error does not survive either: once the headers are there, error is none and
    // message holds the status text.
    EXPECT_EQ(out.error, RequestError::none);
    EXPECT_EQ(out.responseBytes, (ByteBuffer{'a', 'b'}));
}

TEST(WebRequestSteps, FailedReadThenFailedHeaderQueryLeaves713) {
    // The read fails first and then the header query fails, so there is no status text to replace
    // 713.
    ScriptedTransport transport(Script{.failing = {Step::readBody, Step::rawHeaders}});
    Outputs out;
    EXPECT_EQ(webRequest(out.request(), transport), "");
    EXPECT_EQ(out.message, gbk::kError713);
    EXPECT_EQ(out.error, RequestError::read);
    // Half the body had arrived, yet without a header block neither the result nor responseBytes
    // gets it.
    EXPECT_EQ(out.responseBytes, ByteBuffer{'u'});
    EXPECT_EQ(out.cookies, "old=1");
}

// A header query that fails has no text of its own: message keeps what it held.
TEST(WebRequestSteps, FailedHeaderQueryAloneWritesNothing) {
    ScriptedTransport transport(Script{.failing = {Step::rawHeaders}});
    Outputs out;
    // The body was read in full here, but the result is still empty because the header block is
    // missing.
    EXPECT_EQ(webRequest(out.request(), transport), "");
    EXPECT_EQ(out.message, "untouched");
    // Unlike message, error is written: it started as read and must end as none.
    EXPECT_EQ(out.error, RequestError::none);
    EXPECT_EQ(out.responseHeaders, "untouched");
    EXPECT_EQ(out.receivedCookies, "untouched");
    EXPECT_EQ(out.cookies, "old=1");
}

// An address and proxy as the caller gives them, with the proxyName that openSession must then
// receive.
struct ProxyCase {
    const char* name;
    Text address;
    Text proxy;
    Text proxyName;
};

TEST(WebRequestSteps, ProxyNameIsPrefixedForPlainRequestsOnly) {
    // The scheme of the address decides the prefix: the same proxy becomes "http=proxy.test:3128"
    // for http and stays as given for https. An empty proxy stays empty and gets no prefix.
    const ProxyCase cases[] = {
        {"plain", "http://example.test/", "proxy.test:3128", "http=proxy.test:3128"},
        {"secure", "https://example.test/", "proxy.test:3128", "proxy.test:3128"},
        {"none", "http://example.test/", "", ""},
    };
    for (const ProxyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport transport(Script{});
        webRequest({.address = c.address, .proxy = c.proxy}, transport);
        EXPECT_EQ(transport.calls().proxyName, c.proxyName);
    }
}

TEST(WebRequestSteps, TimeoutSecondsBecomeOneValueInMilliseconds) {
    // Zero and negative values fall back to 30 seconds. INT32_MAX seconds times 1000 does not fit
    // an int, so the result has to stop at INT_MAX instead of wrapping round to a small or
    // negative time-out.
    const std::pair<std::int32_t, int> cases[] = {
        {0, 30000}, {-5, 30000}, {5, 5000}, {1, 1000}, {INT32_MAX, INT_MAX}};
    for (const auto& [seconds, milliseconds] : cases) {
        SCOPED_TRACE(seconds);
        ScriptedTransport transport(Script{});
        webRequest({.address = "http://example.test/", .timeoutSeconds = seconds}, transport);
        EXPECT_EQ(transport.calls().timeoutMilliseconds, milliseconds);
    }
}

TEST(WebRequestSteps, MethodNumbersBecomeVerbs) {
    // Only 1, 2 and 3 pick another verb; 0 and the numbers outside that range, negative ones
    // included, give GET.
    const std::pair<std::int32_t, const char*> cases[] = {{0, "GET"}, {1, "POST"}, {2, "HEAD"}, {3, "PUT"},
                                                          {7, "GET"}, {-1, "GET"}, {4, "GET"}};
    for (const auto& [method, verb] : cases) {
        SCOPED_TRACE(method);
        ScriptedTransport transport(Script{});
        webRequest({.address = "http://example.test/", .method = method, .body = "x=1"}, transport);
        EXPECT_EQ(transport.calls().verb, verb);
        // The body is handed to the transport whatever the verb, even for GET and HEAD.
        EXPECT_EQ(transport.calls().sentBody, "x=1");
    }
}

TEST(WebRequestSteps, TheAddressBecomesHostPortAndTarget) {
    ScriptedTransport transport(Script{});
    // The explicit port wins over the scheme's default, the query stays in the target, and the
    // fragment "#d" is dropped because it is never sent to a server.
    webRequest({.address = "https://example.test:8443/a?b=c#d"}, transport);
    EXPECT_EQ(transport.calls().host, "example.test");
    EXPECT_EQ(transport.calls().port, 8443);
    EXPECT_EQ(transport.calls().objectName, "/a?b=c");
    EXPECT_TRUE(transport.calls().secure);
}

TEST(WebRequestSteps, CredentialsOnlyWhenBothUserAndPasswordAreGiven) {
    struct Case {
        Text user, password;
        bool set;
    };
    // The same pair is used for the server and the proxy, so each row checks both rules at once.
    // Half a pair must not lead to a call with an empty user name or password.
    for (const Case& c : {Case{"u", "p", true}, Case{"u", "", false}, Case{"", "p", false}}) {
        SCOPED_TRACE(c.user + "/" + c.password);
        ScriptedTransport transport(Script{});
        webRequest({.address = "http://example.test/",
                    .userName = c.user,
                    .password = c.password,
                    .proxyUserName = c.user,
                    .proxyPassword = c.password},
                   transport);
        // The lists count calls: 1 means set exactly once, 0 means that the step never ran.
        EXPECT_EQ(transport.calls().serverCredentials.size(), c.set ? 1U : 0U);
        EXPECT_EQ(transport.calls().proxyCredentials.size(), c.set ? 1U : 0U);
    }
}

// Passing cookies at all, even empty, keeps automatic cookie handling on; an empty text adds no line.
TEST(WebRequestSteps, PassedCookiesSwitchAutomaticCookiesOn) {
    {
        ScriptedTransport transport(Script{});
        webRequest({.address = "http://example.test/"}, transport);
        // The optional equals false only if the step ran and passed false; a skipped step would
        // leave it empty and fail this check.
        EXPECT_EQ(transport.calls().automaticCookies, false);
        EXPECT_EQ(transport.calls().headerText.find("Cookie"), Text::npos);
    }
    {
        Text cookies;
        ScriptedTransport transport(Script{});
        // What counts is that the pointer is not null. The text behind it is empty, so no Cookie
        // line may appear in the headers.
        webRequest({.address = "http://example.test/", .cookies = &cookies}, transport);
        EXPECT_EQ(transport.calls().automaticCookies, true);
        EXPECT_EQ(transport.calls().headerText.find("Cookie"), Text::npos);
    }
    {
        Text cookies = "a=1; b=2";
        ScriptedTransport transport(Script{});
        webRequest({.address = "http://example.test/", .cookies = &cookies}, transport);
        // The line breaks on both sides show that Cookie is a line of its own and not the tail of
        // another one.
        EXPECT_NE(transport.calls().headerText.find("\r\nCookie: a=1; b=2\r\n"), Text::npos);
    }
}

TEST(WebRequestSteps, RedirectsAreSwitchedOffOnlyWhenAsked) {
    ScriptedTransport follow(Script{});
    webRequest({.address = "http://example.test/"}, follow);
    // The option is a step of its own that is left out when redirects are followed, so its absence
    // from steps is the proof.
    EXPECT_EQ(std::count(follow.calls().steps.begin(), follow.calls().steps.end(), "disableRedirects"), 0);
    ScriptedTransport stay(Script{});
    webRequest({.address = "http://example.test/", .noRedirect = true}, stay);
    EXPECT_EQ(std::count(stay.calls().steps.begin(), stay.calls().steps.end(), "disableRedirects"), 1);
}

// A scripted header block and what webRequest must make of it. "untouched" means the output must
// not be written, while an empty text means it must be written as empty.
struct ResponseCase {
    const char* name;
    Text block;
    Text message;
    Text receivedCookies;
    Text location;
};

// The rows pin two different habits. receivedCookies is always written here, empty when the answer
// sets none; location is written only when a matching line is found. Cookie attributes are cut at
// the first semicolon, so "a=1; path=/" leaves "a=1", and the pairs are joined with "; ".
const ResponseCase kResponses[] = {
    {"mixed-case Set-Cookie lines", "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSET-COOKIE: b=2\r\n\r\n",
     "200 OK", "a=1; b=2", "untouched"},
    {"no cookies", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n", "200 OK", "", "untouched"},
    {"cookie trimmed of spaces",
     "HTTP/1.1 200 OK\r\nSet-Cookie:    x=1   \r\nSet-Cookie:  y=2 ; Path=/\r\n\r\n", "200 OK", "x=1; y=2",
     "untouched"},
    {"redirect answer", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", "302 Found", "", "/next"},
    {"location in any case, the last one wins", "HTTP/1.1 301 Moved\r\nlocation: /a\r\nLOCATION: /b\r\n\r\n",
     "301 Moved", "", "/b"},
    {"location needs its space", "HTTP/1.1 302 Found\r\nLocation:/x\r\n\r\n", "302 Found", "", "untouched"},
    {"status text runs to the end of the line", "HTTP/1.0 404 Not Found Here\r\n\r\n", "404 Not Found Here",
     "", "untouched"},
};

// Runs the same check for each row of kResponses.
class Response : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(Response, IsTakenApart) {
    const ResponseCase& c = GetParam();
    ScriptedTransport transport(Script{.headerBlock = c.block});
    Outputs out;
    WebRequest request = out.request();
    // With cookies passed as well, the merge would take the spaces out of receivedCookies, giving
    // "a=1;b=2" where the table expects "a=1; b=2". ReceivedCookiesAreMergedIntoPassedCookies
    // covers that case.
    request.cookies = nullptr;
    EXPECT_EQ(webRequest(request, transport), "body");
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.error, RequestError::none);
    EXPECT_EQ(out.receivedCookies, c.receivedCookies);
    EXPECT_EQ(out.location, c.location);
    EXPECT_EQ(out.responseBytes, (ByteBuffer{'b', 'o', 'd', 'y'}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Response, ::testing::ValuesIn(kResponses),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(WebRequestSteps, ResponseHeadersReadSetCookieInItsOwnCase) {
    // The third field shows that the spelling is changed wherever the word occurs, even inside
    // another field's name: X-set-COOKIE-y becomes X-Set-Cookie-y.
    ScriptedTransport transport(Script{
        .headerBlock =
            "HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSET-COOKIE: b=2\r\nX-set-COOKIE-y: 1\r\n\r\n"});
    Text headers;
    webRequest({.address = "http://example.test/", .responseHeaders = &headers}, transport);
    EXPECT_EQ(headers,
              "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nX-Set-Cookie-y: 1\r\n\r\n");
}

TEST(WebRequestSteps, ReceivedCookiesAreMergedIntoPassedCookies) {
    ScriptedTransport transport(
        Script{.headerBlock = "HTTP/1.1 200 OK\r\nSet-Cookie: b=3; path=/\r\nSet-Cookie: c=4\r\n\r\n"});
    Text cookies = "a=1; b=2";
    Text received;
    webRequest({.address = "http://example.test/", .cookies = &cookies, .receivedCookies = &received},
               transport);
    // Received pairs come first in the order they arrived, then the old ones whose names were not
    // received. So b=3 replaces b=2, c=4 is new, and a=1 moves to the end.
    EXPECT_EQ(cookies, "b=3; c=4; a=1");
    EXPECT_EQ(received, "b=3;c=4");  // the merge takes the spaces out of the caller's text too
}

TEST(WebRequestSteps, TheBodyIsDecodedAndTheBytesKeptAsReceived) {
    // The charset in the meta tag is what announces UTF-8 here; the default header block names no
    // charset.
    const Text page = "<meta charset=utf-8>\xE4\xB8\xAD";  // 中 in UTF-8
    ScriptedTransport transport(Script{.body = page});
    ByteBuffer bytes;
    EXPECT_EQ(webRequest({.address = "http://example.test/", .responseBytes = &bytes}, transport),
              "<meta charset=utf-8>\xD6\xD0");
    // The three UTF-8 bytes become two GBK bytes in the returned text only. The tag's own text is
    // left as it is, so the result still says utf-8.
    EXPECT_EQ(bytes, ByteBuffer(page.begin(), page.end()));
}

}  // namespace
}  // namespace velmora::http
