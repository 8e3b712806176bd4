/*
 * Stands in for the network under webRequest, so that a test can fail a chosen step and then look
 * at what was handed over. A Script says which steps fail and what the answer holds; openSession
 * hands out an Exchange that writes into the transport's Calls through a reference. Each call
 * stores its arguments first and then goes through record(), which notes the step's name and
 * returns whether it succeeds. The transport must outlive the exchange it hands out, and calls()
 * can be read once webRequest has returned.
 */
#pragma once

// A transport without network for driving webRequest step by step: it records every call and fails the
// step it is told to, and answers with a scripted header block and body.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "http/HttpTransport.h"

namespace velmora::http::testing_support {

// One value for each point where a script can fail. Server and proxy credentials have separate
// values although one method sets both.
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

// With nothing changed, every step succeeds with a 200 answer and the body "body". Several steps
// can fail in one script, such as readBody together with rawHeaders.
struct Script {
    std::set<Step> failing{};
    Text headerBlock = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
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
    // Each call adds a pair, so the size tells how often credentials were set, and 0 means the
    // step was skipped.
    std::vector<std::pair<Text, Text>> serverCredentials;
    std::vector<std::pair<Text, Text>> proxyCredentials;
    // Empty until the step runs, which keeps "never called" apart from "called with false".
    std::optional<bool> automaticCookies;
    Text headerText;
    Text sentBody;
};

class ScriptedTransport final : public HttpTransport {
public:
    explicit ScriptedTransport(Script script) : script_(std::move(script)) {}

    const Calls& calls() const { return calls_; }

    bool available() override { return record("available", Step::available); }

    std::unique_ptr<HttpExchange> openSession(const Text& proxyName) override {
        // Kept before the outcome is decided, so the argument can be read even when this step is
        // scripted to fail.
        calls_.proxyName = proxyName;
        if (!record("openSession", Step::openSession)) {
            return nullptr;
        }
        return std::make_unique<Exchange>(*this);
    }

private:
    class Exchange final : public HttpExchange {
    public:
        explicit Exchange(ScriptedTransport& owner) : owner_(owner) {}

        bool connect(const Text& host, std::uint16_t port) override {
            owner_.calls_.host = host;
            owner_.calls_.port = port;
            return owner_.record("connect", Step::connect);
        }
        bool openRequest(const Text& verb, const Text& objectName, bool secure) override {
            owner_.calls_.verb = verb;
            owner_.calls_.objectName = objectName;
            owner_.calls_.secure = secure;
            return owner_.record("openRequest", Step::openRequest);
        }
        bool setTimeouts(int milliseconds) override {
            owner_.calls_.timeoutMilliseconds = milliseconds;
            return owner_.record("setTimeouts", Step::setTimeouts);
        }
        bool setCredentials(AuthTarget target, const Text& userName, const Text& password) override {
            // The target picks the list, the recorded name and the step together, so failing one
            // kind of credentials leaves the other working.
            const bool server = target == AuthTarget::server;
            (server ? owner_.calls_.serverCredentials : owner_.calls_.proxyCredentials)
                .emplace_back(userName, password);
            return owner_.record(server ? "serverCredentials" : "proxyCredentials",
                                 server ? Step::serverCredentials : Step::proxyCredentials);
        }
        bool setAutomaticCookies(bool enabled) override {
            owner_.calls_.automaticCookies = enabled;
            return owner_.record("automaticCookies", Step::automaticCookies);
        }
        bool disableRedirects() override { return owner_.record("disableRedirects", Step::disableRedirects); }
        bool addRequestHeaders(const Text& headerText) override {
            owner_.calls_.headerText = headerText;
            return owner_.record("addRequestHeaders", Step::addRequestHeaders);
        }
        bool send(const Text& body) override {
            owner_.calls_.sentBody = body;
            return owner_.record("send", Step::send);
        }
        bool receiveResponse() override { return owner_.record("receiveResponse", Step::receiveResponse); }
        bool readBody(ByteBuffer& body) override {
            const Text& scripted = owner_.script_.body;
            const bool ok = owner_.record("readBody", Step::readBody);
            // A failed read keeps what came before it: half the body.
            const std::size_t count = ok ? scripted.size() : scripted.size() / 2;
            // Appends to whatever the buffer holds. A failed read of "abcd" adds "ab"; an odd
            // length rounds down, so five bytes would add two.
            body.insert(body.end(), scripted.begin(), scripted.begin() + static_cast<std::ptrdiff_t>(count));
            return ok;
        }
        std::optional<Text> rawHeaders() override {
            // A failed query gives nullopt, which differs from a scripted block that is merely
            // empty.
            if (!owner_.record("rawHeaders", Step::rawHeaders)) {
                return std::nullopt;
            }
            return owner_.script_.headerBlock;
        }

    private:
        ScriptedTransport& owner_;
    };

    bool record(const char* name, Step step) {
        // The name is noted before the failure is looked up, so a failing step is the last entry
        // in steps, not missing from it.
        calls_.steps.emplace_back(name);
        return !script_.failing.contains(step);
    }

    Script script_;
    Calls calls_;
};

}  // namespace velmora::http::testing_support
