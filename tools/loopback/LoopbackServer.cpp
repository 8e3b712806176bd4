/*
 * Runs a small HTTP server whose accept thread starts one worker thread per connection. Each
 * worker wraps its socket in a Stream, collects bytes up to the end of a request head, parses it,
 * reads the body and passes both to the handler, looping while the connection stays open.
 * stopping_ is shared by all threads, and the waits in the accept loop and in Stream::read are
 * short polls so that they notice it. mutex_ guards the worker list and the open sockets, which
 * stop() needs to wake and join the workers.
 */
#include "loopback/LoopbackServer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/AsciiText.h"

namespace velmora::loopback {

namespace {

using base::equalsIgnoreCase;

std::string trim(std::string_view s) {
    return std::string(base::trimmed(s, " \t\r"));
}

// Upper bound in milliseconds for one wait, and so roughly the delay before an idle loop sees
// stopping_.
constexpr int kPollMs = 50;

}  // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '%' with two hex digits after it is decoded: "%41" becomes "A", while "%4" and
        // "%zz" are copied as they stand. The digit check also keeps std::stoi from throwing.
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (equalsIgnoreCase(key, name)) {
            return value;
        }
    }
    return {};
}

std::string Request::queryValue(std::string_view key) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const auto eq = item.find('=');
        // Keys are compared as sent, without decoding. For "a=1&b=2" and key "b", the first pass
        // drops "a=1&" and the second returns "2". An item without '=' is all key and yields an
        // empty value, just like an absent key.
        if (item.substr(0, eq) == key) {
            return eq == std::string_view::npos ? std::string() : percentDecode(item.substr(eq + 1));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return {};
}

// Owns the OpenSSL context. Defining it here keeps OpenSSL out of the header, and it must be
// complete before the server's destructor, where the unique_ptr deletes it.
struct LoopbackServer::Tls {
    SSL_CTX* ctx = nullptr;
    ~Tls() {
        if (ctx != nullptr) {
            SSL_CTX_free(ctx);
        }
    }
};

namespace {

// The socket, plain or wrapped in TLS, with reads that give up when the server stops.
class Stream final : public Connection {
public:
    // Takes ownership of ssl but not of fd, which serve() closes. The stopping flag is held by
    // reference and must outlive the stream.
    Stream(int fd, SSL* ssl, const std::atomic<bool>& stopping) : fd_(fd), ssl_(ssl), stopping_(stopping) {}
    ~Stream() override {
        if (ssl_ != nullptr) {
            // After reset() the orderly TLS goodbye is left out, as the connection is to end
            // abruptly.
            if (!reset_) {
                SSL_shutdown(ssl_);
            }
            SSL_free(ssl_);
        }
    }

    // Reads some bytes; 0 on close, error or stop.
    std::size_t read(char* buffer, std::size_t size) {
        while (!stopping_.load()) {
            // OpenSSL may already hold decrypted bytes from an earlier record. The socket would
            // not show as readable for them, so polling first could wait for data that is already
            // here.
            if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
                pollfd pfd{fd_, POLLIN, 0};
                const int ready = ::poll(&pfd, 1, kPollMs);
                if (ready < 0) {
                    return 0;
                }
                if (ready == 0) {
                    continue;
                }
            }
            if (ssl_ != nullptr) {
                const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
                if (n > 0) {
                    return static_cast<std::size_t>(n);
                }
                const int err = SSL_get_error(ssl_, n);
                // These codes mean that OpenSSL needs more socket traffic, not that the connection
                // failed, so the loop goes round and checks stopping_ again.
                if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
                    continue;
                }
                return 0;
            }
            const ssize_t n = ::recv(fd_, buffer, size, 0);
            return n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return 0;
    }

    bool respond(const Response& response) override {
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
        for (const auto& [key, value] : response.headers) {
            out.append(key).append(": ").append(value).append("\r\n");
        }
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n\r\n";
        out += response.body;
        return write(out);
    }

    bool send(std::string_view bytes) override {
        // Set even if the write fails. Raw bytes may have no proper framing, so the connection
        // cannot be reused for another request.
        usedRaw_ = true;
        return write(bytes);
    }

    void reset() override {
        // Lingering with a zero timeout makes the later close() drop unsent data and send RST.
        // Nothing is sent at this point: reset_ blocks further writes, and usedRaw_ makes serve()
        // leave its loop and close the socket.
        linger lin{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lin, sizeof lin);
        reset_ = true;
        usedRaw_ = true;
    }

    bool stopping() const override { return stopping_.load(); }
    bool peerClosed() const override {
        char byte = 0;
        // Peeking leaves a waiting byte in place for the next read. With no data and an open peer
        // the call returns -1 at once, so 0 means the peer has closed.
        return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    bool closeAfterHandler() const { return usedRaw_; }
    bool wasReset() const { return reset_; }

private:
    // Loops because one call may take only part of the bytes. False means a stop, a reset or a
    // failed write, possibly after some bytes have gone out.
    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (stopping_.load() || reset_) {
                return false;
            }
            long n = 0;
            if (ssl_ != nullptr) {
                n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
            } else {
                // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of
                // SIGPIPE.
                n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            }
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    int fd_;
    SSL* ssl_;
    const std::atomic<bool>& stopping_;
    bool usedRaw_ = false;
    bool reset_ = false;
};

// Splits the request line at its first two spaces and fails if either is missing. "GET /a?x=1
// HTTP/1.1" has them at 3 and 10, giving target "/a?x=1", path "/a" and query "x=1".
bool parseHead(const std::string& head, Request& request) {
    const auto lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto sp1 = requestLine.find(' ');
    const auto sp2 = requestLine.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) {
        return false;
    }
    request.head = head;
    request.method = requestLine.substr(0, sp1);
    request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    request.version = requestLine.substr(sp2 + 1);
    const auto q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        // The caller cuts the head before the blank line, so the last header has no line break of
        // its own.
        if (end == std::string::npos) {
            end = head.size();
        }
        const std::string_view line(head.data() + pos, end - pos);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        pos = end + 2;
    }
    return true;
}

}  // namespace

// Setup failures are not thrown: an early return leaves listenFd_ at -1 and no accept thread
// running, so callers must check listening().
LoopbackServer::LoopbackServer(Handler handler, std::uint16_t port, const TlsIdentity* tls)
    : handler_(std::move(handler)) {
    if (tls != nullptr) {
        tls_ = std::make_unique<Tls>();
        tls_->ctx = SSL_CTX_new(TLS_server_method());
        // A memory BIO reads straight from the given string without copying it, so the identity is
        // needed only during construction.
        BIO* certBio =
            BIO_new_mem_buf(tls->certificatePem.data(), static_cast<int>(tls->certificatePem.size()));
        BIO* keyBio = BIO_new_mem_buf(tls->privateKeyPem.data(), static_cast<int>(tls->privateKeyPem.size()));
        X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        const bool ok = cert != nullptr && key != nullptr && SSL_CTX_use_certificate(tls_->ctx, cert) == 1 &&
                        SSL_CTX_use_PrivateKey(tls_->ctx, key) == 1;
        // The context holds its own references by now, so the local ones are released on success
        // and failure alike. These free functions accept null.
        X509_free(cert);
        EVP_PKEY_free(key);
        BIO_free(certBio);
        BIO_free(keyBio);
        if (!ok) {
            return;  // not listening
        }
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        return;
    }
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    // With port 0 the kernel picks the port during bind, and getsockname reads the choice back
    // into addr.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return;
    }
    port_ = ntohs(addr.sin_port);
    // Started last, because the loop uses listenFd_ straight away.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stop();
}

std::string LoopbackServer::baseUrl() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

// Must not be called from a handler, since it joins the thread that the handler runs on.
void LoopbackServer::stop() {
    // Only the first call does the work, so the destructor can follow an explicit stop().
    if (stopping_.exchange(true)) {
        return;
    }
    // Once the accept thread has ended, no worker or socket can be added behind the steps below.
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // shutdown() wakes workers blocked on their sockets but leaves the descriptors open; each
        // worker closes its own.
        for (const int fd : openFds_) {
            ::shutdown(fd, SHUT_RDWR);
        }
        // The workers are moved out so that they can be joined without the lock. serve() takes
        // mutex_ on its way out, and joining while holding it would deadlock.
        workers.swap(workers_);
    }
    for (auto& w : workers) {
        w.thread.join();
    }
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
}

void LoopbackServer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (::poll(&pfd, 1, kPollMs) <= 0) {
            continue;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Joining under this lock is fine here: done is set after serve() returns, so a finished
        // worker no longer needs mutex_.
        std::lock_guard lock(mutex_);
        // Join the connections that have ended, so a long-running portal does not pile up threads.
        std::erase_if(workers_, [](Worker& w) {
            if (!w.done->load()) {
                return false;
            }
            w.thread.join();
            return true;
        });
        // Registered before the thread starts, so that serve() finds the entry when it removes it.
        openFds_.push_back(fd);
        // Shared between the thread and its Worker entry, so the flag stays put when the vector
        // moves its entries.
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back(Worker{std::thread([this, fd, done] {
                                      serve(fd);
                                      done->store(true);
                                  }),
                                  done});
    }
}

void LoopbackServer::serve(int fd) {
    // OpenSSL writes through plain write(): a client that hangs up mid-handshake would raise SIGPIPE and
    // end the whole process. Blocked in this thread, the write fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    SSL* ssl = nullptr;
    bool ready = true;
    if (tls_) {
        ssl = SSL_new(tls_->ctx);
        SSL_set_fd(ssl, fd);
        // The handshake may block on a silent client; the server's stop shuts the socket down under it.
        ready = SSL_accept(ssl) == 1;
    }
    {
        // The inner block ends the stream, and with it the TLS session, before the socket is
        // closed. This also frees ssl after a failed handshake.
        Stream stream(fd, ssl, stopping_);
        // Kept across requests: one read may bring the start of the next request, and those bytes
        // must not be lost.
        std::string buffer;
        std::array<char, 16384> chunk{};
        while (ready && !stopping_.load()) {
            std::size_t headEnd = std::string::npos;
            while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
                const std::size_t n = stream.read(chunk.data(), chunk.size());
                if (n == 0) {
                    ready = false;
                    break;
                }
                buffer.append(chunk.data(), n);
            }
            if (!ready) {
                break;
            }
            Request request;
            if (!parseHead(buffer.substr(0, headEnd), request)) {
                break;
            }
            // The 4 covers the blank-line marker itself, leaving the body at the front of the
            // buffer.
            buffer.erase(0, headEnd + 4);
            const std::string lengthText = request.header("Content-Length");
            // A missing header, or one that does not start with a number, counts as an empty body.
            const std::size_t length =
                lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
            while (buffer.size() < length) {
                const std::size_t n = stream.read(chunk.data(), chunk.size());
                if (n == 0) {
                    ready = false;
                    break;
                }
                buffer.append(chunk.data(), n);
            }
            if (!ready) {
                break;
            }
            request.body = buffer.substr(0, length);
            buffer.erase(0, length);
            // Counted once the body is complete and before the handler runs, so a handler already
            // sees its own request in the count.
            ++requests_;
            handler_(request, stream);
            if (stream.closeAfterHandler() || equalsIgnoreCase(request.header("Connection"), "close")) {
                break;
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Removed before the close: the system may reuse the number at once, and stop() must not
        // shut down an unrelated descriptor.
        openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    }
    ::close(fd);
}

}  // namespace velmora::loopback
