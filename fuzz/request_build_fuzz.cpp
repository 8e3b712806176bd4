// What webRequest makes of a caller's address, extra headers, cookies and proxy before anything is
// sent, down to libcurl's URL parser and header list: addresses a page hands us (a link target) and
// header texts must never turn into a second request line or a smuggled header.
//
// Input: flags, address, headers, cookies, proxy. Flags: bits 0-2 the method number (7 stands for an
// unknown one), bit 3 pass cookies.

#include <cstdint>

#include "http/CrackedUrl.h"
#include "http/CurlTransport.h"
#include "http/RequestHeaders.h"
#include "http/WebRequest.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/ScriptedTransport.h"

namespace {

using velmora::Text;
using velmora::fuzz::check;

bool hasControl(const Text& text) {
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 4);
    const Text& address = in.field(0);
    const Text& headers = in.field(1);
    Text cookies = in.field(2);
    const Text& proxy = in.field(3);

    // The cracker on its own: a request target never carries a control byte or a space-led host.
    if (const auto url = velmora::http::crackUrl(address)) {
        const Text object = velmora::http::objectName(*url);
        check(!object.empty() && object.front() == '/', "request target does not start with /", object);
        check(!hasControl(object) && !hasControl(url->host), "cracked address holds a control byte", address);
        check(object.find('#') == Text::npos, "request target carries a fragment", object);
        check(url->port != 0, "cracked address has port 0", address);
    }

    // The header lines as sent: none holds a line break, each has a name.
    if (const auto lines =
            velmora::http::headerLinesToSend(velmora::http::buildRequestHeaders(headers, cookies))) {
        for (const Text& line : *lines) {
            check(line.find_first_of("\r\n") == Text::npos, "a header line holds a line break", line);
            check(line.find(':') != Text::npos && line.front() != ':', "a header line has no name", line);
        }
    }

    // The whole preparation through libcurl, stopped before anything is sent.
    velmora::http::CurlTransport curl;
    velmora::testing::ScriptedTransport transport(
        velmora::testing::Script{.headerBlock = "HTTP/1.1 200 OK\r\n\r\n", .body = {}}, &curl);
    Text message;
    velmora::http::webRequest(
        {
            .address = address,
            .method = static_cast<std::int32_t>(in.flags() & 7U) == 7
                          ? -1
                          : static_cast<std::int32_t>(in.flags() & 7U),
            .cookies = in.flag(3) ? &cookies : nullptr,
            .headers = headers,
            .proxy = proxy,
            .message = &message,
        },
        transport);
    if (transport.calls().sent()) {
        const auto& sent = transport.calls();
        check(!hasControl(sent.objectName), "a request target with a control byte reached send",
              sent.objectName);
        check(sent.verb == "GET" || sent.verb == "POST" || sent.verb == "HEAD" || sent.verb == "PUT",
              "an unknown verb reached send", sent.verb);
    } else {
        check(message.size() >= 3 && message[0] == '7', "a stopped request has no failure text", message);
    }
    return 0;
}
