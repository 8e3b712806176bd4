/*
 * Fetches pages from a loopback site and checks the text that comes back, then checks separately
 * how an address is completed with a scheme. ListSite records each request and answers by path;
 * paths without a special reply echo the request target, so the returned text tells which address
 * was really asked for. Failures to connect and time-outs both have to end in an empty text, while
 * an HTTP error status does not.
 */
#include "http/FetchPageText.h"

#include <chrono>
#include <string_view>

#include <gtest/gtest.h>

#include "http/LoopbackSupport.h"
#include "http/TestNames.h"

namespace velmora::http {
namespace {

using loopback::Connection;
using loopback::Request;
using loopback::Response;

class ListSite {
public:
    ListSite() : server_([this](const Request& r, Connection& c) { handle(r, c); }) {}

    std::string hostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::vector<Request> requests() const { return recorder_.all(); }

private:
    void handle(const Request& r, Connection& c) {
        recorder_.add(r);
        if (r.path == "/missing") {
            c.respond({.status = 404, .reason = "Not Found", .headers = {}, .body = "<h1>no such list</h1>"});
        } else if (r.path == "/zero") {
            // The length 9 keeps the zero byte and "rest" in the body that is sent; the caller is
            // expected to get just the 4 bytes before the zero.
            c.respond({.status = 200, .reason = "OK", .headers = {}, .body = std::string("list\0rest", 9)});
        } else if (r.path == "/moved") {
            c.respond({.status = 301,
                       .reason = "Moved",
                       .headers = {{"Location", "/dianshi/list.php"}},
                       .body = ""});
        } else if (r.path == "/hang") {
            // No test opens the gate, so the handler stays here until the server begins to stop,
            // and the client gets no reply at all.
            gate_.wait(c);
        } else {
            c.respond({.status = 200, .reason = "OK", .headers = {}, .body = "list of " + r.target});
        }
    }

    testing_support::Recorder recorder_;
    testing_support::Gate gate_;
    // Declared last so that it is destroyed first, while the recorder and the gate its handlers
    // use are still alive.
    loopback::LoopbackServer server_;
};

struct FetchCase {
    const char* name;
    std::string prefix;  // put in front of host:port
    std::string path;
    Text expected;
};

const FetchCase kCases[] = {
    {"plain address", "http://", "/dianshi/list.php?cat=all", "list of /dianshi/list.php?cat=all"},
    {"scheme in capitals is kept", "HTTP://", "/dongman/list", "list of /dongman/list"},
    {"no scheme gets http", "", "/dongman/list", "list of /dongman/list"},
    {"error page is returned like any body", "http://", "/missing", "<h1>no such list</h1>"},
    {"body ends at a zero byte", "http://", "/zero", "list"},
    {"redirect followed", "http://", "/moved", "list of /dianshi/list.php"},
};

class FetchPageText : public testing::TestWithParam<FetchCase> {};

TEST_P(FetchPageText, ReturnsTheRawBody) {
    const FetchCase& c = GetParam();
    ListSite site;
    EXPECT_EQ(fetchPageText(c.prefix + site.hostPort() + c.path), c.expected);
    // Stops the test here if nothing arrived, since front() on an empty vector is undefined.
    ASSERT_FALSE(site.requests().empty());
    EXPECT_EQ(site.requests().front().method, "GET");
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchPageText, testing::ValuesIn(kCases),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(FetchPageTextAddress, OnlyTheHttpPrefixIsRecognised) {
    const std::pair<Text, Text> cases[] = {
        {"http://h/list", "http://h/list"}, {"HtTp://h/list", "HtTp://h/list"},
        {"h/list", "http://h/list"},        {"https://h/list", "http://https://h/list"},
        {"http:/", "http://http:/"},        {"", "http://"},
    };
    for (const auto& [address, normalized] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(normalizedPageAddress(address), normalized);
    }
}

TEST(FetchPageTextAddress, RefusedConnectionGivesEmptyText) {
    std::string hostPort;
    {
        // The site lives just long enough to be given a port; after this block nothing listens
        // there, so the connection is refused.
        ListSite closed;
        hostPort = closed.hostPort();
    }
    EXPECT_EQ(fetchPageText(hostPort + "/dongman/list"), "");
}

TEST(FetchPageTextAddress, ASilentServerCostsAtMostTheBoundedTimeOut) {
    ListSite site;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fetchPageText(site.hostPort() + "/hang"), "");
    // The 3 seconds are slack for a slow machine on top of the time-out itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kFetchPageTimeout + std::chrono::seconds(3));
}

}  // namespace
}  // namespace velmora::http
