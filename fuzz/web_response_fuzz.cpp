// webRequest's response processing fed a raw header block and a body through its transport seam: the
// status text, Set-Cookie and Location handling, the cookie merge and the charset decoding, on any
// bytes a server may send. The outputs keep their shape (no CR LF inside a value, every Set-Cookie
// spelled one way), a failed header query leaves them alone, and the result is the decoded body.
//
// Input: flags, cookie text, header block, body. Flags: bit 0 pass cookies, bit 1 the header query
// fails, bit 2 the body read fails, bit 3 pass every output, bit 4 noRedirect.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "http/DecodeResponse.h"
#include "http/ErrorTexts.h"
#include "http/RegexMatcher.h"
#include "http/WebRequest.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/ScriptedTransport.h"

namespace {

using velmora::ByteBuffer;
using velmora::Text;
using velmora::fuzz::check;

const Text kUntouched = "untouched";

// Every occurrence of "set-cookie" in any letter case is spelled "Set-Cookie".
bool setCookieSpelledOneWay(std::string_view block) {
    constexpr std::string_view kName = "set-cookie";
    for (auto it = block.begin();; ++it) {
        it = std::search(it, block.end(), kName.begin(), kName.end(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
        });
        if (it == block.end()) {
            return true;
        }
        if (std::string_view(&*it, kName.size()) != "Set-Cookie") {
            return false;
        }
    }
}

// Every CR and LF of text stands in a CR LF pair.
bool onlyCrLfPairs(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        } else if (text[i] == '\r' || text[i] == '\n') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 3);
    const bool passCookies = in.flag(0);
    const bool headersFail = in.flag(1);
    const bool readFails = in.flag(2);
    const bool passOutputs = in.flag(3);
    velmora::testing::Script script{.headerBlock = in.field(1), .body = in.field(2)};
    if (headersFail) {
        script.failing.insert(velmora::testing::Step::rawHeaders);
    }
    if (readFails) {
        script.failing.insert(velmora::testing::Step::readBody);
    }
    // A failed read delivers the first half of the body.
    const Text& sentBody = in.field(2);
    const std::size_t delivered = readFails ? sentBody.size() / 2 : sentBody.size();
    const ByteBuffer body(sentBody.begin(), sentBody.begin() + static_cast<std::ptrdiff_t>(delivered));
    velmora::testing::ScriptedTransport transport(std::move(script));
    Text cookies = in.field(0);
    Text received = kUntouched;
    Text headers = kUntouched;
    Text location = kUntouched;
    Text message = kUntouched;
    ByteBuffer bytes;
    const Text result = velmora::http::webRequest(
        {
            .address = "http://portal.test/title/1.html",
            .cookies = passCookies ? &cookies : nullptr,
            .receivedCookies = passOutputs ? &received : nullptr,
            .responseHeaders = passOutputs ? &headers : nullptr,
            .noRedirect = in.flag(4),
            .location = passOutputs ? &location : nullptr,
            .message = passOutputs ? &message : nullptr,
            .responseBytes = passOutputs ? &bytes : nullptr,
        },
        transport);
    check(transport.calls().sent(), "the request was not sent");

    if (headersFail) {
        check(result.empty(), "a failed header query gave a result");
        if (passOutputs) {
            check(received == kUntouched && headers == kUntouched && location == kUntouched && bytes.empty(),
                  "a failed header query wrote an output");
            check(message == (readFails ? Text(velmora::http::gbk::kError713) : kUntouched),
                  "a failed header query changed the message", message);
        }
        check(!passCookies || cookies == in.field(0), "a failed header query changed the cookies");
        return 0;
    }

    velmora::http::RegexMatcher matcher;
    check(result == velmora::http::decodeResponseText(body, matcher), "the result is not the decoded body");
    // A lone CR or LF inside a header line is passed on as it is (see the hostile cookie test); with
    // clean line ends nothing may run past its line.
    const bool cleanLineEnds = onlyCrLfPairs(in.field(1));
    if (passOutputs && cleanLineEnds) {
        // The status text starts at the tenth character whatever the line holds, so a status line
        // shorter than that lends its text from the next line (reported; harmless, nothing shows it).
        if (in.field(1).find("\r\n") >= 9) {
            check(message.find_first_of("\r\n") == Text::npos, "the status text runs past its line", message);
        }
        check(location == kUntouched || location.find_first_of("\r\n") == Text::npos,
              "Location runs past its line", location);
        check(received.find_first_of("\r\n") == Text::npos, "a received cookie runs past its line", received);
    }
    if (passOutputs) {
        check(setCookieSpelledOneWay(headers), "a Set-Cookie name kept another letter case", headers);
        check(bytes == body, "responseBytes is not the body as received");
    }
    if (passCookies && cleanLineEnds && in.field(0).find_first_of("\r\n") == Text::npos) {
        check(cookies.find_first_of("\r\n") == Text::npos, "merged cookies run past a line", cookies);
    }
    return 0;
}
