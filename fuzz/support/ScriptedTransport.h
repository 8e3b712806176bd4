#pragma once

// A transport for webRequest without a network: every step succeeds unless told otherwise, the
// response (header block and body) is whatever the script holds, and what the request function handed
// to each step is recorded. With an inner transport, the request-building steps are also passed on to
// it (libcurl's URL and header handling, say) and fail when it fails; nothing is ever sent.

#include <memory>
#include <optional>

#include "http/HttpTransport.h"
#include "text/Text.h"

namespace velmora::fuzz {

struct Script {
    std::optional<Text> rawHeaders;  // nullopt: the header query fails
    ByteBuffer body;
    bool readFails = false;  // the body comes with a failed read (713)
};

struct Recorded {
    Text proxyName;
    Text host;
    std::uint16_t port = 0;
    Text verb;
    Text objectName;
    bool secure = false;
    Text headerText;
    bool sent = false;
};

class ScriptedTransport final : public http::HttpTransport {
public:
    explicit ScriptedTransport(Script script, http::HttpTransport* inner = nullptr);

    bool available() override { return true; }
    std::unique_ptr<http::HttpExchange> openSession(const Text& proxyName) override;

    const Recorded& recorded() const { return recorded_; }

private:
    Script script_;
    http::HttpTransport* inner_;
    Recorded recorded_;
};

}  // namespace velmora::fuzz
