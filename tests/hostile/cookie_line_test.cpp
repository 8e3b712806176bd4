// A Set-Cookie line carrying a bare CR or LF inside its value. The cookie text a caller keeps must not
// carry it into the next request, where the header builder would split it into a header line of the
// server's choosing, sent to whatever host the caller asks next.

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "http/LoopbackSupport.h"
#include "http/WebRequest.h"

namespace velmora::hostile {
namespace {

TEST(SetCookieWithLineBreak, InjectsNoHeaderIntoTheNextRequest) {
    const char* const lines[] = {
        "Set-Cookie: sid=1\rX-Injected: yes\r\n",
        "Set-Cookie: sid=1\rX-Injected: yes; path=/\r\n",
        "Set-Cookie: sid=1\nX-Injected: yes\r\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        loopback::LoopbackServer setter([&](const loopback::Request&, loopback::Connection& connection) {
            connection.send(std::string("HTTP/1.1 200 OK\r\n") + line + "Content-Length: 2\r\n\r\nok");
        });
        http::testing_support::Recorder recorder;
        loopback::LoopbackServer other(
            [&](const loopback::Request& request, loopback::Connection& connection) {
                recorder.add(request);
                connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = "ok"});
            });

        Text cookies;
        http::webRequest({.address = setter.baseUrl() + "/", .cookies = &cookies});
        http::webRequest({.address = other.baseUrl() + "/", .cookies = &cookies});
        ASSERT_EQ(recorder.size(), 1U);
        EXPECT_TRUE(recorder.all()[0].header("X-Injected").empty()) << recorder.all()[0].head;
    }
}

}  // namespace
}  // namespace velmora::hostile
