// Bodies larger than any portal page, announced or not: the title-page request and the start-up list
// fetch stop at their limit instead of filling memory, and fail as a broken transfer does.

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "http/ErrorTexts.h"
#include "http/FetchPageText.h"
#include "http/WebRequest.h"

namespace velmora::hostile {
namespace {

using namespace std::chrono_literals;

// Far past the 32 MiB page limit: what the kernel's socket buffers can take after the client stops
// reading (several MiB on loopback) must not be enough to let the whole body through.
constexpr std::size_t kOversize = 128 * 1024 * 1024;
constexpr std::size_t kPiece = 1024 * 1024;

// A body of kOversize bytes, with its length announced or chunked without one; counts the sends the
// client did not take, so a test can tell that the rest went unread.
class OversizeServer {
public:
    OversizeServer()
        : server_([this](const loopback::Request& request, loopback::Connection& connection) {
              const std::string piece(kPiece, 'x');
              const bool chunked = request.path == "/chunked";
              bool sent = connection.send(
                  chunked ? std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                          : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kOversize) + "\r\n\r\n");
              for (std::size_t at = 0; sent && at < kOversize; at += kPiece) {
                  sent = chunked ? connection.send("100000\r\n" + piece + "\r\n") : connection.send(piece);
              }
              if (chunked) {
                  sent = sent && connection.send("0\r\n\r\n");
              }
              (sent ? completed_ : refused_).add();
          }) {}

    std::string url(const char* path) const { return server_.baseUrl() + path; }
    // True once a body send failed because the client had hung up.
    bool clientHungUp() { return refused_.waitFor(1, 30s); }
    int completed() const { return completed_.count(); }

private:
    Progress completed_;
    Progress refused_;
    loopback::LoopbackServer server_;  // last: stopped before what its handler uses
};

TEST(OversizedPage, TitlePageRequestFailsWith713AndReadsNoFurther) {
    for (const char* path : {"/announced", "/chunked"}) {
        SCOPED_TRACE(path);
        OversizeServer server;
        Text message;
        http::RequestError error{};
        ByteBuffer bytes{'u'};
        EXPECT_EQ(
            http::webRequest(
                {.address = server.url(path), .message = &message, .responseBytes = &bytes, .error = &error}),
            "");
        EXPECT_EQ(message, http::gbk::kError713);
        EXPECT_EQ(error, http::RequestError::read);
        EXPECT_EQ(bytes, ByteBuffer{'u'});
        EXPECT_TRUE(server.clientHungUp());
        EXPECT_EQ(server.completed(), 0);
    }
}

TEST(OversizedPage, StartUpListPageComesBackEmpty) {
    for (const char* path : {"/announced", "/chunked"}) {
        SCOPED_TRACE(path);
        OversizeServer server;
        EXPECT_EQ(http::fetchPageText(server.url(path)), "");
        EXPECT_TRUE(server.clientHungUp());
        EXPECT_EQ(server.completed(), 0);
    }
}

}  // namespace
}  // namespace velmora::hostile
