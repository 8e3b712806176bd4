/*
 * Plays an HTTP transport from a script and logs each call, so a test can check the order of steps
 * and the values passed. Every step goes through record, which notes its name and says whether the
 * script lets it succeed. With an inner transport, the set-up steps are also passed on to it, and
 * both must agree; sending and everything after it is answered from the script alone. The log
 * belongs to the transport and has no lock, so its exchanges add to the same one and must not run
 * on several threads at once.
 */
#include "support/ScriptedTransport.h"

#include <algorithm>

namespace velmora::testing {

// True once send was attempted, even if the script made it fail, because a step is logged before
// its outcome is decided.
bool Calls::sent() const {
    return std::find(steps.begin(), steps.end(), "send") != steps.end();
}

// Holds a reference to the transport that opened it, so that transport must outlive it.
class ScriptedTransport::Exchange final : public http::HttpExchange {
public:
    Exchange(ScriptedTransport& owner, std::unique_ptr<http::HttpExchange> inner)
        : owner_(owner), inner_(std::move(inner)) {}

    bool connect(const Text& host, std::uint16_t port) override {
        owner_.calls_.host = host;
        owner_.calls_.port = port;
        // The order matters: the step is logged first, and a scripted failure stops before the
        // inner exchange is called.
        return owner_.record("connect", Step::connect) && (!inner_ || inner_->connect(host, port));
    }
    bool openRequest(const Text& verb, const Text& objectName, bool secure) override {
        owner_.calls_.verb = verb;
        owner_.calls_.objectName = objectName;
        owner_.calls_.secure = secure;
        return owner_.record("openRequest", Step::openRequest) &&
               (!inner_ || inner_->openRequest(verb, objectName, secure));
    }
    bool setTimeouts(int milliseconds) override {
        owner_.calls_.timeoutMilliseconds = milliseconds;
        return owner_.record("setTimeouts", Step::setTimeouts) &&
               (!inner_ || inner_->setTimeouts(milliseconds));
    }
    bool setCredentials(http::AuthTarget target, const Text& userName, const Text& password) override {
        // Credentials are added to a list per target, so repeated calls stay visible, whereas the
        // other recorded values keep just the latest call.
        const bool server = target == http::AuthTarget::server;
        (server ? owner_.calls_.serverCredentials : owner_.calls_.proxyCredentials)
            .emplace_back(userName, password);
        return owner_.record(server ? "serverCredentials" : "proxyCredentials",
                             server ? Step::serverCredentials : Step::proxyCredentials) &&
               (!inner_ || inner_->setCredentials(target, userName, password));
    }
    bool setAutomaticCookies(bool enabled) override {
        owner_.calls_.automaticCookies = enabled;
        return owner_.record("automaticCookies", Step::automaticCookies) &&
               (!inner_ || inner_->setAutomaticCookies(enabled));
    }
    bool disableRedirects() override {
        return owner_.record("disableRedirects", Step::disableRedirects) &&
               (!inner_ || inner_->disableRedirects());
    }
    bool addRequestHeaders(const Text& headerText) override {
        owner_.calls_.headerText = headerText;
        return owner_.record("addRequestHeaders", Step::addRequestHeaders) &&
               (!inner_ || inner_->addRequestHeaders(headerText));
    }
    // The inner exchange is never asked to send: that would touch the network.
    bool send(const Text& body) override {
        owner_.calls_.sentBody = body;
        return owner_.record("send", Step::send);
    }
    bool receiveResponse() override { return owner_.record("receiveResponse", Step::receiveResponse); }
    bool readBody(ByteBuffer& body) override {
        const Text& scripted = owner_.script_.body;
        const bool ok = owner_.record("readBody", Step::readBody);
        // A scripted failure still delivers the first half of the body, like a connection lost
        // midway: 5 bytes give 2. The bytes are appended, so what the caller's buffer already held
        // stays.
        const std::size_t count = ok ? scripted.size() : scripted.size() / 2;
        body.insert(body.end(), scripted.begin(), scripted.begin() + static_cast<std::ptrdiff_t>(count));
        return ok;
    }
    std::optional<Text> rawHeaders() override {
        if (!owner_.record("rawHeaders", Step::rawHeaders)) {
            return std::nullopt;
        }
        return owner_.script_.headerBlock;
    }

private:
    ScriptedTransport& owner_;
    std::unique_ptr<http::HttpExchange> inner_;
};

// The inner transport is not owned and may be null; otherwise it must outlive this object.
ScriptedTransport::ScriptedTransport(Script script, http::HttpTransport* inner)
    : script_(std::move(script)), inner_(inner) {
}

bool ScriptedTransport::available() {
    return record("available", Step::available) && (inner_ == nullptr || inner_->available());
}

std::unique_ptr<http::HttpExchange> ScriptedTransport::openSession(const Text& proxyName) {
    calls_.proxyName = proxyName;
    if (!record("openSession", Step::openSession)) {
        return nullptr;
    }
    std::unique_ptr<http::HttpExchange> inner;
    // A null result from an existing inner transport fails the session. Without this check it
    // would look like having no inner transport, and the script would answer alone.
    if (inner_ != nullptr && !(inner = inner_->openSession(proxyName))) {
        return nullptr;
    }
    return std::make_unique<Exchange>(*this, std::move(inner));
}

bool ScriptedTransport::record(const char* name, Step step) {
    calls_.steps.emplace_back(name);
    return !script_.failing.contains(step);
}

}  // namespace velmora::testing
