// fetch against a loopback server: what the request sends, what the command prints, and its exit codes.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "loopback/LoopbackServer.h"

namespace velmora::cli::test {
namespace {

using loopback::Connection;
using loopback::Request;
using loopback::Response;

// 中文 in GBK; the UTF-8 form is written literally in the tests.
const std::string kZhongwenGbk = "\xD6\xD0\xCE\xC4";

// One loopback server answers for the whole suite, and the path of a request picks the behaviour.
// The handler runs beside the test's own thread, so what the two share, the last request and the
// release flag, is touched only under mutex_.
class CliFetch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<loopback::LoopbackServer>(handle); }

    static void TearDownTestSuite() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex and announced before the server is destroyed, so handlers still
            // waiting in /hang or /trickle wake up and return.
            released_ = true;
        }
        released_cv_.notify_all();
        server_.reset();
    }

    static std::string url(const std::string& path) { return server_->baseUrl() + path; }

    // Gives a copy taken under the lock, so a test can go on reading it whatever the handler
    // records next.
    static Request lastRequest() {
        std::lock_guard lock(mutex_);
        return last_;
    }

    static std::size_t requestCount() { return server_->requestCount(); }

private:
    static void handle(const Request& request, Connection& connection) {
        {
            std::lock_guard lock(mutex_);
            // Recorded before anything is answered, so once a command has its answer the test
            // finds its request here. After a redirect this is the second request, not the first.
            last_ = request;
        }
        Response response;
        if (request.path == "/redirect") {
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", "/target"}};
            response.body = "moved";
        } else if (request.path == "/target") {
            response.body = "arrived";
        } else if (request.path == "/echo") {
            response.body = request.method + " " + request.body;
        } else if (request.path == "/gbk") {
            response.body = "<p>" + kZhongwenGbk + "</p>";
        } else if (request.path == "/utf8") {
            response.body = "<meta charset=\"utf-8\"><p>中文</p>";
        } else if (request.path == "/cookies") {
            // The names differ in case on purpose, and b also appears in the cookies that
            // CookiesOut sends, so both header matching and replacement are exercised.
            response.headers = {{"set-cookie", "b=3; path=/"}, {"SET-COOKIE", "c=4"}};
            response.body = "ok";
        } else if (request.path == "/missing") {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "no such page";
        } else if (request.path == "/hang") {
            // Never answers; returns once the suite is over or the server stops.
            std::unique_lock lock(mutex_);
            while (!released_ && !connection.stopping()) {
                // The short wait is there because only released_ is announced through the
                // condition variable; connection.stopping() has to be asked again every 50 ms.
                released_cv_.wait_for(lock, std::chrono::milliseconds(50));
            }
            return;
        } else if (request.path == "/cut") {
            // Three bytes of the ten announced, then a reset.
            connection.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
            connection.reset();
            // Returns without reaching respond() below, which would add a second answer to the one
            // already begun by hand.
            return;
        } else if (request.path == "/trickle") {
            // A header block, then one byte of a long body every 100 ms: never silent for a whole
            // step, never done.
            if (!connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")) {
                return;
            }
            std::unique_lock lock(mutex_);
            while (!released_ && !connection.stopping()) {
                released_cv_.wait_for(lock, std::chrono::milliseconds(100));
                // The mutex is let go while sending, so a slow client holds up neither
                // lastRequest() nor the other handlers.
                lock.unlock();
                const bool sent = connection.send("x");
                lock.lock();
                // A failed send means the client has gone, which is how this handler normally ends
                // once the command gives up.
                if (!sent) {
                    return;
                }
            }
            return;
        }
        // Reached by the paths that only fill in a response; an unknown path gets the default one.
        connection.respond(response);
    }

    static inline std::unique_ptr<loopback::LoopbackServer> server_;
    static inline std::mutex mutex_;
    static inline std::condition_variable released_cv_;
    static inline bool released_ = false;
    static inline Request last_;
};

TEST_F(CliFetch, RedirectAnswerItselfWithNoRedirect) {
    const CliResult r = runCli({"fetch", url("/redirect"), "--no-redirect", "--location", "--headers"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "moved");
    EXPECT_TRUE(r.err.starts_with("302 Found\n")) << r.err;
    // The raw header block and the line from --location are told apart by their form: the first
    // keeps its CRLF endings, the second is in lower case and ends with a bare newline.
    EXPECT_NE(r.err.find("HTTP/1.1 302 Found\r\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nlocation: /target\n"), std::string::npos) << r.err;
}

TEST_F(CliFetch, RedirectFollowedByDefault) {
    const CliResult r = runCli({"fetch", url("/redirect")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "arrived");
    EXPECT_EQ(r.err, "200 OK\n");
    EXPECT_EQ(lastRequest().path, "/target");
}

// Any HTTP status is an answer; only the request's own numbered failures fail the command.
TEST_F(CliFetch, ErrorStatusIsAnAnswer) {
    const CliResult r = runCli({"fetch", url("/missing")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "404 Not Found\n");
    EXPECT_EQ(r.out, "no such page");
}

TEST_F(CliFetch, UnparsableAddressFailsWith701) {
    // One address without a scheme, one with a scheme that is not accepted, and one whose scheme
    // lacks its colon.
    for (const std::string address : {"127.0.0.1/page", "ftp://127.0.0.1/x", "http//127.0.0.1/"}) {
        SCOPED_TRACE(address);
        const CliResult r = runCli({"fetch", address});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "velmora-cli fetch: 701 解析URL地址失败!\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliFetch, RefusedConnectionFailsWithNumberedText) {
    std::string closed;
    {
        // A server is started only to learn a port and destroyed at the end of this block, so that
        // nothing listens there when the command connects. The address is copied out before that.
        loopback::LoopbackServer gone([](const Request&, Connection&) {});
        closed = gone.baseUrl() + "/";
    }
    const CliResult r = runCli({"fetch", closed});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("velmora-cli fetch: 71")) << r.err;
}

TEST_F(CliFetch, TimeoutEndsAHangingRequest) {
    const CliResult r = runCli({"fetch", url("/hang"), "--timeout", "1"});
    // False means that the command ended by itself and was not killed at runCli's deadline of 60
    // seconds. The same check guards the --max-time cases.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("velmora-cli fetch: 71")) << r.err;
}

// --max-time bounds the whole request, however long each step may last; with only the step time-out
// either server below would outlast runCli's deadline. One that never answers fails as unanswered (712).
// One that trickles a body is cut off there: what came is written, and the exit status and 713 say that
// it is not the whole body.
TEST_F(CliFetch, MaxTimeEndsARequestThatNeverFinishes) {
    // A step time-out of 86400 seconds is a whole day, so within the test only --max-time can end
    // the request.
    const CliResult hang = runCli({"fetch", url("/hang"), "--timeout", "86400", "--max-time", "1"});
    EXPECT_FALSE(hang.timedOut);
    EXPECT_EQ(hang.exitCode, 1);
    EXPECT_EQ(hang.err, "velmora-cli fetch: 712 服务器未响应!\n");
    EXPECT_EQ(hang.out, "");

    const CliResult trickle = runCli({"fetch", url("/trickle"), "--timeout", "86400", "--max-time", "1"});
    EXPECT_FALSE(trickle.timedOut);
    // Exit status 3 stands for an answer that began and broke off, against 1 for no answer at all.
    // At one byte every 100 ms about ten bytes arrive in the second allowed, but the exact count
    // varies, so only the text around it is compared.
    EXPECT_EQ(trickle.exitCode, 3) << trickle.err;
    EXPECT_TRUE(
        trickle.err.starts_with("200 OK\nvelmora-cli fetch: 713 读取数据失败! (the body was cut off after "))
        << trickle.err;
    EXPECT_TRUE(trickle.err.ends_with(" bytes)\n")) << trickle.err;
    EXPECT_LT(trickle.out.size(), 1000000U);
    // Standard output may hold nothing but body bytes; the failure text belongs on standard error.
    EXPECT_EQ(trickle.out.find_first_not_of('x'), std::string::npos) << trickle.out;
}

// Any body that breaks off is reported the same way, with what came written as it came.
TEST_F(CliFetch, BodyCutOffExitsThreeWithWhatCame) {
    for (const char* raw : {"", "--raw"}) {
        SCOPED_TRACE(raw);
        std::vector<std::string> args = {"fetch", url("/cut")};
        // The empty string stands for a run without the option. It is left out, because passing it
        // on would hand the command an extra empty argument.
        if (*raw != '\0') {
            args.emplace_back(raw);
        }
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.err,
                  "200 OK\nvelmora-cli fetch: 713 读取数据失败! (the body was cut off after 3 bytes)\n");
        EXPECT_EQ(r.out, "abc");
    }
}

// Arguments arrive in UTF-8 and leave as GBK, as the core sends everything.
TEST_F(CliFetch, PostSendsBodyHeadersAndCookiesInGbk) {
    const CliResult r = runCli({"fetch", url("/echo"), "--method", "POST", "--body", "中文", "--header",
                                "X-Test: yes", "--header", "User-Agent: cli-test", "--cookies", "a=1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const Request seen = lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, kZhongwenGbk);
    EXPECT_EQ(seen.header("X-Test"), "yes");
    EXPECT_EQ(seen.header("User-Agent"), "cli-test");
    EXPECT_EQ(seen.header("Cookie"), "a=1");
    // The server echoes the GBK bytes it got, and the command turns them back into UTF-8 for
    // printing, so this covers the conversion in both directions.
    EXPECT_EQ(r.out, "POST 中文");
}

TEST_F(CliFetch, MethodsMapToVerbs) {
    // "Post" shows that the case of the option's value does not matter.
    for (const auto& [option, verb] :
         {std::pair{"get", "GET"}, std::pair{"put", "PUT"}, std::pair{"Post", "POST"}}) {
        SCOPED_TRACE(option);
        const CliResult r = runCli({"fetch", url("/echo"), "--method", option});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lastRequest().method, verb);
    }
    // Also covers the form with an equals sign. The handler sets a body for this path too, yet
    // nothing may be printed for a HEAD request.
    const CliResult head = runCli({"fetch", url("/echo"), "--method=head"});
    EXPECT_EQ(head.exitCode, 0) << head.err;
    EXPECT_EQ(lastRequest().method, "HEAD");
    EXPECT_EQ(head.out, "");
}

TEST_F(CliFetch, CookiesOut) {
    const CliResult merged = runCli({"fetch", url("/cookies"), "--cookies", "a=1; b=2", "--cookies-out"});
    EXPECT_EQ(merged.exitCode, 0) << merged.err;
    // Received cookies come first and replace sent ones of the same name: b=2 gives way to b=3,
    // c=4 is new, and a=1, which the server did not touch, follows at the end.
    EXPECT_NE(merged.err.find("\ncookies: b=3; c=4; a=1\n"), std::string::npos) << merged.err;

    const CliResult received = runCli({"fetch", url("/cookies"), "--cookies-out", "--headers"});
    EXPECT_EQ(received.exitCode, 0) << received.err;
    EXPECT_NE(received.err.find("\ncookies: b=3; c=4\n"), std::string::npos) << received.err;
    // Nothing is kept from the run before: without --cookies the request carries none.
    EXPECT_EQ(lastRequest().header("Cookie"), "");
}

// The page is text: GBK pages and pages declared UTF-8 both come out in the locale's encoding; --raw
// gives the bytes as they came.
TEST_F(CliFetch, PageTextAndRawBytes) {
    // The expected text is UTF-8, so the locale that runCli passes on from the test run has to be
    // a UTF-8 one.
    EXPECT_EQ(runCli({"fetch", url("/gbk")}).out, "<p>中文</p>");
    EXPECT_EQ(runCli({"fetch", url("/utf8")}).out, "<meta charset=\"utf-8\"><p>中文</p>");
    EXPECT_EQ(runCli({"fetch", url("/gbk"), "--raw"}).out, "<p>" + kZhongwenGbk + "</p>");
}

TEST_F(CliFetch, OutputFile) {
    const std::string path = ::testing::TempDir() + "velmora_cli_fetch_output.bin";
    // Removes what an earlier run may have left, so the content read below can only come from this
    // command.
    std::remove(path.c_str());
    const CliResult r = runCli({"fetch", url("/gbk"), "--raw", "--output", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "<p>" + kZhongwenGbk + "</p>");
    std::remove(path.c_str());

    const CliResult unwritable = runCli({"fetch", url("/gbk"), "--output", "/nonexistent-dir/x"});
    // A file that cannot be opened is a failure of the run, with status 1, and not a usage error,
    // which would be 2.
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot open /nonexistent-dir/x"), std::string::npos) << unwritable.err;
}

TEST_F(CliFetch, BadOptionsAreUsageErrors) {
    // Each message is looked for as a part of the error output, so a row needs to give only the
    // piece that identifies its rule. In the row with a line break, the value would otherwise
    // start a second header line in the request.
    const struct {
        std::vector<std::string> extra;
        std::string message;
    } cases[] = {
        {{"--method", "delete"}, "--method must be get, post, head or put, not 'delete'"},
        {{"--timeout", "-1"}, "--timeout needs whole seconds"},
        {{"--timeout", "5s"}, "--timeout needs whole seconds"},
        {{"--max-time", "-1"}, "--max-time needs whole seconds"},
        {{"--max-time", "1.5"}, "--max-time needs whole seconds"},
        {{"--user", "u"}, "--user and --password go together"},
        {{"--proxy-password", "p"}, "--proxy-user and --proxy-password go together"},
        {{"--proxy-user", "u", "--proxy-password", "p"}, "--proxy-user needs --proxy"},
        {{"--header", "NoColon"}, "--header needs a line of the form 'Name: value'"},
        {{"--header", ": value"}, "--header needs a line of the form 'Name: value'"},
        {{"--header", "X-A: 1\r\nX-Injected: 2"}, "holds a control character"},
        {{"--header", "Bad Name: 1"}, "holds a control character or a space in its name"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fetch", url("/echo")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        SCOPED_TRACE(c.message);
        // The server counts over the whole suite, so the count is taken just before each run and
        // has to be the same after it.
        const std::size_t before = requestCount();
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("usage: velmora-cli fetch URL"), std::string::npos) << r.err;
        EXPECT_EQ(requestCount(), before) << "a bad command line must not reach the network";
    }
}

}  // namespace
}  // namespace velmora::cli::test
