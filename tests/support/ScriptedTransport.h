#pragma once

// A transport for webRequest without a network. Every call is recorded; each step succeeds unless the
// script names it as failing; the response is the script's header block and body. With an inner
// transport, the request-building steps are also passed on to it (libcurl's URL and header handling,
// say) and fail when it fails; nothing is ever sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "http/HttpTransport.h"
#include "text/Text.h"

namespace velmora::testing {

enum class Step {
    available,
    openSession,
    connect,
    openRequest,
    setTimeouts,
    serverCredentials,
    proxyCredentials,
    automaticCookies,
    disableRedirects,
    addRequestHeaders,
    send,
    receiveResponse,
    readBody,
    rawHeaders,
};

struct Script {
    std::set<Step> failing{};
    Text headerBlock = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    // A failed read keeps what came before it: the first half.
    Text body = "body";
};

// What webRequest handed to the transport.
struct Calls {
    std::vector<std::string> steps;
    Text proxyName;
    Text host;
    std::uint16_t port = 0;
    Text verb;
    Text objectName;
    bool secure = false;
    int timeoutMilliseconds = 0;
    std::vector<std::pair<Text, Text>> serverCredentials;
    std::vector<std::pair<Text, Text>> proxyCredentials;
    std::optional<bool> automaticCookies;
    Text headerText;
    Text sentBody;

    // Whether the request got as far as being sent.
    bool sent() const;
};

class ScriptedTransport final : public http::HttpTransport {
public:
    explicit ScriptedTransport(Script script, http::HttpTransport* inner = nullptr);

    const Calls& calls() const { return calls_; }

    bool available() override;
    std::unique_ptr<http::HttpExchange> openSession(const Text& proxyName) override;

private:
    class Exchange;

    // Records the step; false when the script fails it.
    bool record(const char* name, Step step);

    Script script_;
    http::HttpTransport* inner_;
    Calls calls_;
};

}  // namespace velmora::testing
