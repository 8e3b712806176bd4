#include "http/Probe.h"

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "http/LoopbackSupport.h"
#include "http/TestNames.h"

namespace velmora::http {
namespace {

using namespace std::chrono_literals;
using loopback::Connection;
using loopback::Request;
using testing_support::waitUntil;

// Longer than the test's own time-out under CTest: a probe that does not end by itself hangs the test
// instead of passing on its limit.
constexpr std::chrono::milliseconds kNoLimit = 1h;

// What a line service might answer at its root, one path per kind of answer.
class LineService {
public:
    explicit LineService(const loopback::TlsIdentity* tls = nullptr)
        : server_([this](const Request& r, Connection& c) { handle(r, c); }, 0, tls) {}

    std::string url(std::string_view path) const { return server_.baseUrl() + std::string(path); }
    std::size_t requestCount() const { return recorder_.size(); }
    std::size_t requestCount(std::string_view path) const {
        std::size_t count = 0;
        for (const Request& request : recorder_.all()) {
            count += request.path == path ? 1 : 0;
        }
        return count;
    }
    // Whether a client gave up a request the service was holding (at /silent, or after the head at
    // /head-only and /early-hints).
    bool heldRequestGivenUp() const { return heldGivenUp_.load(); }

private:
    void handle(const Request& r, Connection& c) {
        recorder_.add(r);
        if (r.path == "/ok") {
            c.respond({.status = 200, .reason = "OK", .headers = {}, .body = "<h1>player</h1>"});
        } else if (r.path == "/bad-gateway") {
            c.respond({.status = 502, .reason = "Bad Gateway", .headers = {}, .body = "upstream down"});
        } else if (r.path == "/unavailable") {
            c.respond({.status = 503, .reason = "Service Unavailable", .headers = {}, .body = ""});
        } else if (r.path == "/moved") {
            c.respond({.status = 301, .reason = "Moved", .headers = {{"Location", "/ok"}}, .body = ""});
        } else if (r.path == "/head-only") {
            // The body is announced and never comes.
            c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<html>");
            hold(c);
        } else if (r.path == "/early-hints") {
            c.send("HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n");
            hold(c);
        } else if (r.path == "/silent") {
            hold(c);
        } else if (r.path == "/late") {
            // Server side of the test, not a wait in it: the head leaves no sooner than this.
            std::this_thread::sleep_for(200ms);
            c.respond({.status = 200, .reason = "OK", .headers = {}, .body = ""});
        } else {
            c.respond({.status = 404, .reason = "Not Found", .headers = {}, .body = "<h1>no index</h1>"});
        }
    }

    // Server side of the test: the connection's state is only polled.
    void hold(Connection& c) {
        while (!c.stopping() && !c.peerClosed()) {
            std::this_thread::sleep_for(10ms);
        }
        if (c.peerClosed()) {
            heldGivenUp_ = true;
        }
    }

    testing_support::Recorder recorder_;
    std::atomic<bool> heldGivenUp_{false};
    loopback::LoopbackServer server_;  // last: stopped before what its handler uses
};

struct AnswerCase {
    const char* name;
    std::string path;
    bool reachable;
    long status;
};

class ProbeAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(ProbeAnswer, JudgesTheFirstHead) {
    const AnswerCase& c = GetParam();
    LineService service;
    const ProbeResult result = probe(service.url(c.path), kNoLimit, nullptr);
    EXPECT_EQ(result.reachable, c.reachable);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(service.requestCount(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeAnswer,
    testing::Values(AnswerCase{"200", "/ok", true, 200}, AnswerCase{"404 at the root", "/", true, 404},
                    AnswerCase{"502", "/bad-gateway", false, 502},
                    AnswerCase{"503", "/unavailable", false, 503},
                    AnswerCase{"redirect not followed", "/moved", true, 301},
                    AnswerCase{"head without its body", "/head-only", true, 200},
                    AnswerCase{"an interim head is an answer", "/early-hints", true, 103}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(Probe, SendsOneGetOfThePath) {
    LineService service;
    ASSERT_TRUE(probe(service.url("/ok"), kNoLimit, nullptr).reachable);
    EXPECT_EQ(service.requestCount("/ok"), 1U);
}

TEST(Probe, TimeRunsUntilTheHead) {
    LineService service;
    const ProbeResult result = probe(service.url("/late"), kNoLimit, nullptr);
    EXPECT_TRUE(result.reachable);
    EXPECT_GE(result.elapsed, 200ms);
}

// The line's certificate is the player's business: a self-signed one still counts as an answer.
TEST(Probe, DoesNotCheckTheCertificate) {
    const loopback::TlsIdentity identity = testing_support::makeSelfSignedIdentity();
    LineService service(&identity);
    ASSERT_EQ(service.url("").substr(0, 8), "https://");
    const ProbeResult result = probe(service.url("/ok"), kNoLimit, nullptr);
    EXPECT_TRUE(result.reachable);
    EXPECT_EQ(result.status, 200);
}

TEST(Probe, RefusedPortIsNotReachable) {
    // Bound but not listening: the connection is refused, nothing waits on a time-out.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    const ProbeResult result = probe(url, kNoLimit, nullptr);
    ::close(fd);
    EXPECT_FALSE(result.reachable);
    EXPECT_EQ(result.status, 0);
}

TEST(Probe, SilentServerIsNotReachableAfterTheLimit) {
    LineService service;
    const ProbeResult result = probe(service.url("/silent"), 300ms, nullptr);
    EXPECT_FALSE(result.reachable);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(service.requestCount("/silent"), 1U);
}

TEST(Probe, CancelWhileWaitingEndsItAtOnce) {
    LineService service;
    CancelToken token;
    std::optional<ProbeResult> result;
    std::thread prober([&] { result = probe(service.url("/silent"), kNoLimit, &token); });
    ASSERT_TRUE(waitUntil([&] { return service.requestCount("/silent") == 1; }));
    token.cancel();
    prober.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->reachable);
    EXPECT_EQ(result->status, 0);
    // The connection was given up, not left open.
    EXPECT_TRUE(waitUntil([&] { return service.heldRequestGivenUp(); }));
}

TEST(Probe, CancelledTokenMakesNoRequest) {
    LineService service;
    CancelToken token;
    token.cancel();
    EXPECT_FALSE(probe(service.url("/ok"), kNoLimit, &token).reachable);
    EXPECT_EQ(service.requestCount(), 0U);
}

// A proxy named in the environment is not used: the probe measures the line itself.
TEST(Probe, IgnoresTheEnvironmentsProxy) {
    testing_support::ForwardProxy proxy;
    LineService service;
    const std::string proxyUrl = "http://" + proxy.address();
    ::setenv("http_proxy", proxyUrl.c_str(), 1);
    const ProbeResult result = probe(service.url("/ok"), kNoLimit, nullptr);
    ::unsetenv("http_proxy");
    EXPECT_TRUE(result.reachable);
    EXPECT_EQ(proxy.requests().size(), 0U);
    EXPECT_EQ(service.requestCount("/ok"), 1U);
}

struct RootCase {
    const char* name;
    Text address;
    Text root;
};

class HostRoot : public testing::TestWithParam<RootCase> {};

TEST_P(HostRoot, KeepsSchemeHostAndPort) {
    EXPECT_EQ(hostRoot(GetParam().address), GetParam().root);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostRoot,
    testing::Values(
        RootCase{"https line", "https://127.0.0.1:28381/webcloud/?v=", "https://127.0.0.1:28381/"},
        RootCase{"path without slash", "http://127.0.0.1:28383/yun?url=", "http://127.0.0.1:28383/"},
        RootCase{"default port written out", "http://line.example/s/?qt=", "http://line.example:80/"},
        RootCase{"ipv6 host", "http://[::1]:8080/Common/?url=", "http://[::1]:8080/"},
        RootCase{"user info dropped", "http://me@line.example:81/x", "http://line.example:81/"},
        RootCase{"not http", "ftp://line.example/", ""}, RootCase{"empty", "", ""}),
    [](const auto& info) { return testing_support::caseName(info.param.name); });

}  // namespace
}  // namespace velmora::http
