/*
 * Runs download() against a site on the loopback interface that gives one kind of reply per path,
 * and checks that the caller gets either the exact body or an empty buffer. Each test builds its
 * own PosterSite, whose handler records the request first and then picks the reply. An empty
 * buffer carries no reason, so the failure tests rely on the chosen path, and where needed on the
 * request count, to show what was refused.
 */
#include "http/Download.h"

#include <gtest/gtest.h>

#include "http/LoopbackSupport.h"
#include "http/TestNames.h"

namespace velmora::http {
namespace {

using loopback::Connection;
using loopback::Request;
using loopback::Response;

// The length is given because the bytes contain zeros: 8 signature bytes, 4 length bytes and
// "IHDR" make 16, while a plain C string would end after the first 8.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

class PosterSite {
public:
    explicit PosterSite(const loopback::TlsIdentity* tls = nullptr)
        : server_([this](const Request& r, Connection& c) { handle(r, c); }, 0, tls) {}

    std::string url(std::string_view path) const { return server_.baseUrl() + std::string(path); }
    std::size_t requestCount() const { return recorder_.size(); }

private:
    void handle(const Request& r, Connection& c) {
        recorder_.add(r);
        if (r.path == "/poster.png") {
            c.respond(
                {.status = 200, .reason = "OK", .headers = {{"Content-Type", "image/png"}}, .body = kPng});
        } else if (r.path == "/moved.png") {
            c.respond(
                {.status = 302, .reason = "Found", .headers = {{"Location", "/poster.png"}}, .body = ""});
        } else if (r.path == "/ftp.png") {
            c.respond(
                {.status = 302,
                 .reason = "Found",
                 .headers = {{"Location", "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/p.png"}},
                 .body = ""});
        } else if (r.path == "/huge.png") {
            // One byte over the limit, the smallest body that must be refused.
            c.respond({.status = 200,
                       .reason = "OK",
                       .headers = {},
                       .body = std::string(kDownloadMaxBytes + 1, 'x')});
        } else {
            // The body is not empty, so an empty result shows that the status made download() drop
            // it.
            c.respond({.status = 404, .reason = "Not Found", .headers = {}, .body = "<h1>gone</h1>"});
        }
    }

    testing_support::Recorder recorder_;
    // Declared last so that it is destroyed first: its handler uses recorder_, which must still
    // exist until the server has stopped.
    loopback::LoopbackServer server_;
};

TEST(Download, ReturnsTheBodyBytesExactly) {
    PosterSite site;
    EXPECT_EQ(download(site.url("/poster.png")), ByteBuffer(kPng.begin(), kPng.end()));
    EXPECT_EQ(download(site.url("/moved.png")), ByteBuffer(kPng.begin(), kPng.end()));
}

struct FailureCase {
    const char* name;
    std::string path;
};

class DownloadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailure, GivesAnEmptyBuffer) {
    PosterSite site;
    EXPECT_TRUE(download(site.url(GetParam().path)).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailure,
                         testing::Values(FailureCase{"error status", "/missing.png"},
                                         FailureCase{"redirect out of http", "/ftp.png"},
                                         FailureCase{"larger than any poster", "/huge.png"}),
                         [](const auto& info) { return testing_support::caseName(info.param.name); });

TEST(Download, NoRequestForAnAddressThatIsNotHttp) {
    PosterSite site;
    const std::string hostPort = site.url("").substr(std::string("http://").size());
    for (const std::string& address :
         {std::string(), hostPort + "/poster.png", "ftp://" + hostPort + "/poster.png",
          std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(download(address).empty());
    }
    // A failed transfer would give an empty buffer as well; the zero count shows that no request
    // arrived.
    EXPECT_EQ(site.requestCount(), 0U);
}

TEST(Download, UntrustedCertificateGivesNothing) {
    const testing_support::IgnoreSigpipe ignoreSigpipe;  // outlives the server below
    const loopback::TlsIdentity identity = testing_support::makeSelfSignedIdentity();
    // The site keeps to the same path that succeeds over plain HTTP, so the certificate is what
    // makes the result empty.
    PosterSite site(&identity);
    EXPECT_TRUE(download(site.url("/poster.png")).empty());
}

}  // namespace
}  // namespace velmora::http
