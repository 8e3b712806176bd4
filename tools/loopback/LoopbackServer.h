#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for tests, benchmarks and the sample portal. One thread per
// connection; the handler sees the parsed request and the raw connection, so a test server can answer
// properly (respond) or misbehave on purpose (send raw bytes, trickle, reset, never answer).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::loopback {

struct Request {
    std::string method;
    std::string target;  // as sent: path plus query
    std::string path;    // target before '?'
    std::string query;   // target after '?', without it
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string head;  // the raw request head, request line first, without the blank line
    std::string body;

    // First header of that name, compared without letter case; empty when absent.
    std::string header(std::string_view name) const;
    // Value of a query key, percent-decoded; empty when absent.
    std::string queryValue(std::string_view key) const;
};

struct Response {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
    std::string body;
};

class Connection {
public:
    virtual ~Connection() = default;
    // Sends the response with a Content-Length; the connection stays open for the next request.
    virtual bool respond(const Response& response) = 0;
    // Sends raw bytes; after the handler returns, a connection that used send() is closed.
    virtual bool send(std::string_view bytes) = 0;
    // Ends the connection with a reset (RST) instead of an orderly close.
    virtual void reset() = 0;
    // True once the server is stopping: long-running handlers (trickle, hang) must return.
    virtual bool stopping() const = 0;
    // True once the client has closed its side (nothing unread before the close): a handler holding a
    // request can tell that the client gave up on it.
    virtual bool peerClosed() const = 0;
};

using Handler = std::function<void(const Request&, Connection&)>;

// A certificate and key in PEM for a TLS listener.
struct TlsIdentity {
    std::string certificatePem;
    std::string privateKeyPem;
};

class LoopbackServer {
public:
    // Listens on 127.0.0.1:port (0 picks a free port) and serves until destroyed. With a TLS identity
    // the listener speaks HTTPS.
    explicit LoopbackServer(Handler handler, std::uint16_t port = 0, const TlsIdentity* tls = nullptr);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https) without a trailing slash.
    std::string baseUrl() const;
    // Requests received so far (parsed heads).
    std::size_t requestCount() const { return requests_.load(); }

    // Stops accepting, ends open connections and joins every thread. Called by the destructor.
    void stop();

private:
    struct Tls;
    void acceptLoop();
    void serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<Tls> tls_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> requests_{0};
    std::thread acceptThread_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
    std::vector<int> openFds_;
};

// Percent-decodes a query component ('+' stays '+').
std::string percentDecode(std::string_view text);

}  // namespace velmora::loopback
