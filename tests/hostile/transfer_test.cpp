// Servers that misbehave at the transfer level: trickling, resetting, garbling the status line,
// redirecting in circles or to other schemes. For each: what the user sees in the episode list, and
// that the workers end (by the time-outs, or at once when the window closes).

#include <atomic>

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "http/Download.h"
#include "http/ErrorTexts.h"
#include "http/WebRequest.h"

namespace velmora::hostile {
namespace {

using namespace std::chrono_literals;

// A trickling server never falls silent for the time-out, so the request only ends with the server; the
// user closing the window must still end the chain at once, with no row shown.
TEST(TricklingServer, ClosingTheWindowEndsTheWaitingWorkerAtOnce) {
    Progress sent;
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        while (!connection.stopping() && connection.send("<")) {
            sent.add();
            pause(connection, 1s);
        }
    });
    SearchRun run;
    run.start(server.baseUrl() + "/title/1.html");
    ASSERT_TRUE(sent.waitFor(2, 10s));  // the worker is inside the transfer

    // Left alone the transfer ends only at the 60-second deadline: only the cancellation ends it within
    // this (generous) limit. How fast it ends is the benchmarks' business.
    EXPECT_TRUE(run.session().shutDown(20s));
    EXPECT_TRUE(run.sinks().rows().empty());
}

// A server that trickles a few bytes and then stalls: the silence ends the transfer after the time-out,
// and what arrived is used like a whole body (the status replaces the read failure's text).
TEST(TricklingServer, StallAfterTrickleEndsAtTheTimeoutWithWhatCame) {
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
        for (const char c : std::string("abc")) {
            connection.send(std::string(1, c));
            pause(connection, 1s);
        }
        pause(connection, 60s);  // silent, until the server stops
    });
    Text message;
    const Text page =
        http::webRequest({.address = server.baseUrl() + "/", .timeoutSeconds = 2, .message = &message});
    EXPECT_EQ(page, "abc");
    EXPECT_EQ(message, "200 OK");
}

// A reset in the middle of the body: the rows of the part that arrived whole are shown, and a section
// cut off before its end marker shows nothing (the chain then tries the other layouts).
TEST(ConnectionReset, RowsComeFromWhatArrivedBeforeTheReset) {
    const auto episodes = numberedEntries(5, "v.test");
    const Text page = episodePage(episodes);
    struct Case {
        const char* name;
        std::size_t cutAt;
        Rows rows;
    };
    const std::size_t sectionEnd = page.find("</body>");
    const Case cases[] = {
        {"after the section", sectionEnd, rowsFor(episodes)},
        {"inside the section", page.find("data-num=\"3\""), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> requests{0};
        loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
            ++requests;
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size() + 5000) +
                            "\r\n\r\n");
            connection.send(page.substr(0, c.cutAt));
            connection.reset();
        });
        SearchRun run;
        run.start(server.baseUrl() + "/title/1.html");
        ASSERT_TRUE(run.finished(30s));
        EXPECT_EQ(run.sinks().rows(), c.rows);
        EXPECT_EQ(requests.load(), c.rows.empty() ? 3 : 1);  // one fetch per layout tried
    }
}

// A garbled status line fails the request ("the server did not respond"); a garbled body after a good
// status line is a failed read whose status text stays. Either way the page is empty and no row shows.
TEST(MalformedStatusLine, FailsTheRequestAndShowsNoRow) {
    struct Case {
        const char* answer;
        Text message;
    };
    const Case cases[] = {
        {"HTTP/1.1 two hundred\r\nContent-Length: 2\r\n\r\nok", Text(http::gbk::kError712)},
        {"NOT-HTTP\r\n\r\nok", Text(http::gbk::kError712)},
        {"HTTP/1.1\r\n\r\n", Text(http::gbk::kError712)},
        {"\r\n\r\n", Text(http::gbk::kError712)},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nok", Text(http::gbk::kError712)},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n0\r\n\r\n", "200 OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        loopback::LoopbackServer server(
            [&](const loopback::Request&, loopback::Connection& connection) { connection.send(c.answer); });
        Text message;
        const Text page =
            http::webRequest({.address = server.baseUrl() + "/", .timeoutSeconds = 5, .message = &message});
        EXPECT_TRUE(page.empty());
        EXPECT_EQ(message, c.message);

        SearchRun run;
        run.start(server.baseUrl() + "/title/1.html");
        ASSERT_TRUE(run.finished(30s));
        EXPECT_TRUE(run.sinks().rows().empty());
    }
}

// Twenty hops, and a two-address circle: the redirect limit ends both with "the server did not
// respond" after a bounded number of requests; the user sees no row.
TEST(RedirectLoop, EndsAtTheRedirectLimit) {
    std::atomic<int> requests{0};
    loopback::LoopbackServer server([&](const loopback::Request& request, loopback::Connection& connection) {
        ++requests;
        loopback::Response response{.status = 302, .reason = "Found", .headers = {}, .body = "moved"};
        if (request.path.starts_with("/hop/")) {
            const int hop = std::stoi(request.path.substr(5));
            if (hop >= 20) {
                connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = "arrived"});
                return;
            }
            response.headers.emplace_back("Location", "/hop/" + std::to_string(hop + 1));
        } else {
            response.headers.emplace_back("Location", request.path == "/a" ? "/b" : "/a");
        }
        connection.respond(response);
    });
    for (const char* path : {"/hop/0", "/a"}) {
        SCOPED_TRACE(path);
        requests = 0;
        Text message;
        const Text page = http::webRequest({.address = server.baseUrl() + path, .message = &message});
        EXPECT_TRUE(page.empty());
        EXPECT_EQ(message, http::gbk::kError712);
        EXPECT_LE(requests.load(), 11);

        requests = 0;
        SearchRun run;
        run.start(server.baseUrl() + path);
        ASSERT_TRUE(run.finished(60s));
        EXPECT_TRUE(run.sinks().rows().empty());
        EXPECT_LE(requests.load(), 33);
    }
}

// A redirect to another scheme is never followed: no local file, no other protocol. With redirects
// off the caller gets the target as Location and the answer's own body.
TEST(RedirectToOtherScheme, IsNotFollowed) {
    const char* const targets[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "javascript:alert(1)",
                                   "data:text/html,<p>x</p>", "gopher://127.0.0.1:70/"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
            connection.respond(
                {.status = 302, .reason = "Found", .headers = {{"Location", target}}, .body = "moved"});
        });
        Text message;
        const Text page = http::webRequest({.address = server.baseUrl() + "/", .message = &message});
        EXPECT_TRUE(page.empty());
        EXPECT_TRUE(message.starts_with("71")) << message;

        Text location;
        const Text answer = http::webRequest({.address = server.baseUrl() + "/",
                                              .noRedirect = true,
                                              .location = &location,
                                              .message = &message});
        EXPECT_EQ(answer, "moved");
        EXPECT_EQ(location, target);
        EXPECT_EQ(message, "302 Found");

        // The poster download follows redirects too, and must not read a local file either.
        EXPECT_TRUE(http::download(server.baseUrl() + "/poster.png").empty());
    }
}

}  // namespace
}  // namespace velmora::hostile
