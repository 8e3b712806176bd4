// Servers that never fall silent for the per-step time-out yet never finish: a body trickling a byte at a
// time, a head sent a line at a time, interim answers without end. Each would hold the request for as
// long as it likes; the overall deadline ends it, at the point it reached.

#include <gtest/gtest.h>

#include "HostileSite.h"
#include "http/ErrorTexts.h"
#include "http/TestNames.h"
#include "http/WebRequest.h"

namespace velmora::hostile {
namespace {

using namespace std::chrono_literals;

// Each piece after a pause shorter than the time-out; the whole takes six seconds.
std::vector<std::string> paced(const std::string& first, const std::string& piece, const std::string& last) {
    std::vector<std::string> pieces{first};
    for (int i = 0; i < 60; ++i) {
        pieces.push_back(piece);
    }
    pieces.push_back(last);
    return pieces;
}

struct PacedCase {
    const char* name;
    std::vector<std::string> pieces;
    Text message;  // what the request ends with once the deadline cuts it
};

const PacedCase kPaced[] = {
    {"trickling body", paced("HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n", "x", ""), "200 OK"},
    {"head a line at a time", paced("HTTP/1.1 200 OK\r\n", "X-Pad: 1\r\n", "Content-Length: 2\r\n\r\nok"),
     Text(http::gbk::kError712)},
    {"interim answers without end",
     paced("", "HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
     Text(http::gbk::kError712)},
};

class PacedServer : public ::testing::TestWithParam<PacedCase> {};

TEST_P(PacedServer, IsCutAtTheDeadline) {
    const PacedCase& c = GetParam();
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        for (const std::string& piece : c.pieces) {
            if (connection.stopping() || !connection.send(piece)) {
                return;
            }
            pause(connection, 100ms);  // pacing, far below the time-out
        }
    });
    Text message;
    const Text page = http::webRequest(
        {.address = server.baseUrl() + "/", .timeoutSeconds = 5, .message = &message, .maxTime = 1s});
    EXPECT_EQ(message, c.message);
    EXPECT_LT(page.size(), 60U);  // the whole would have been 60 bytes or "ok" after every piece
    EXPECT_NE(page, "ok");
}

INSTANTIATE_TEST_SUITE_P(Cases, PacedServer, ::testing::ValuesIn(kPaced),
                         [](const auto& info) { return http::testing_support::caseName(info.param.name); });

}  // namespace
}  // namespace velmora::hostile
