/*
 * Plays a scripted response to a request function and records the request that led up to it.
 * openSession hands out an exchange that writes into the transport's one record and answers from
 * its script, so the transport must outlive its exchanges and a second session overwrites what the
 * first recorded. With an inner transport, the steps up to the request headers must succeed there
 * as well.
 */
#include "ScriptedTransport.h"

#include <utility>

namespace velmora::fuzz {

namespace {

class ScriptedExchange final : public http::HttpExchange {
public:
    ScriptedExchange(const Script& script, std::unique_ptr<http::HttpExchange> inner, Recorded& recorded)
        : script_(script), inner_(std::move(inner)), recorded_(recorded) {}

    // Records before forwarding, as the other recording steps do, so the host and port are kept
    // even when the inner exchange refuses them. Without an inner exchange the step succeeds at
    // once.
    bool connect(const Text& host, std::uint16_t port) override {
        recorded_.host = host;
        recorded_.port = port;
        return !inner_ || inner_->connect(host, port);
    }
    bool openRequest(const Text& verb, const Text& objectName, bool secure) override {
        recorded_.verb = verb;
        recorded_.objectName = objectName;
        recorded_.secure = secure;
        return !inner_ || inner_->openRequest(verb, objectName, secure);
    }
    bool setTimeouts(int milliseconds) override { return !inner_ || inner_->setTimeouts(milliseconds); }
    bool setCredentials(http::AuthTarget target, const Text& userName, const Text& password) override {
        return !inner_ || inner_->setCredentials(target, userName, password);
    }
    bool setAutomaticCookies(bool enabled) override {
        return !inner_ || inner_->setAutomaticCookies(enabled);
    }
    bool disableRedirects() override { return !inner_ || inner_->disableRedirects(); }
    bool addRequestHeaders(const Text& headerText) override {
        recorded_.headerText = headerText;
        return !inner_ || inner_->addRequestHeaders(headerText);
    }
    // The inner exchange is never asked to send: that would touch the network.
    bool send(const Text&) override {
        recorded_.sent = true;
        return true;
    }
    bool receiveResponse() override { return true; }
    // Appends to body instead of replacing it, and delivers the bytes even when the read is
    // scripted to fail: with a body of "abc" and readFails set, the caller gets three bytes and
    // false.
    bool readBody(ByteBuffer& body) override {
        body.insert(body.end(), script_.body.begin(), script_.body.end());
        return !script_.readFails;
    }
    std::optional<Text> rawHeaders() override { return script_.rawHeaders; }

private:
    const Script& script_;
    std::unique_ptr<http::HttpExchange> inner_;
    Recorded& recorded_;
};

}  // namespace

ScriptedTransport::ScriptedTransport(Script script, http::HttpTransport* inner)
    : script_(std::move(script)), inner_(inner) {
}

std::unique_ptr<http::HttpExchange> ScriptedTransport::openSession(const Text& proxyName) {
    recorded_.proxyName = proxyName;
    std::unique_ptr<http::HttpExchange> inner;
    if (inner_ != nullptr) {
        // The inner session is opened inside the condition, so only once the inner transport has
        // said it is available; either failure gives null, with the proxy name already recorded.
        if (!inner_->available() || !(inner = inner_->openSession(proxyName))) {
            return nullptr;
        }
    }
    return std::make_unique<ScriptedExchange>(script_, std::move(inner), recorded_);
}

}  // namespace velmora::fuzz
