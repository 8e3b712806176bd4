#pragma once

// Helpers for tests that run real servers on 127.0.0.1: a gate that keeps a misbehaving handler hanging,
// a condition wait with a deadline, a plain-HTTP forward proxy, and a self-signed certificate.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/AsciiText.h"
#include "loopback/LoopbackServer.h"

namespace velmora::http::testing_support {

// Holds handlers until opened or until their server stops.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    void wait(const loopback::Connection& connection) {
        std::unique_lock lock(mutex_);
        while (!open_ && !connection.stopping()) {
            changed_.wait_for(lock, std::chrono::milliseconds(20));  // the server's stop is only polled
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The loopback server's TLS handshake writes through OpenSSL's socket BIO, which raises SIGPIPE when the
// client has already hung up, as a client that refuses the certificate does. A test that makes a
// client refuse ignores the signal while it runs.
class IgnoreSigpipe {
public:
    IgnoreSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoreSigpipe() { sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoreSigpipe(const IgnoreSigpipe&) = delete;
    IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;

private:
    struct sigaction previous_ {};
};

// True once condition holds, false when the deadline passes first.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Request heads as a server saw them, safe to read while the server runs.
class Recorder {
public:
    void add(const loopback::Request& request) {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    std::vector<loopback::Request> all() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    mutable std::mutex mutex_;
    std::vector<loopback::Request> requests_;
};

// Every value of a header name in a request, compared without letter case.
inline std::vector<std::string> headerValues(const loopback::Request& request, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : request.headers) {
        if (base::equalsIgnoreCase(key, name)) {
            values.push_back(value);
        }
    }
    return values;
}

// A forward proxy for plain HTTP: relays absolute-URI requests to servers on 127.0.0.1 (and nowhere
// else) over a fresh connection, and refuses CONNECT. Records every request it receives.
class ForwardProxy {
public:
    ForwardProxy() : server_([this](const loopback::Request& r, loopback::Connection& c) { handle(r, c); }) {}

    std::string address() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    const Recorder& requests() const { return recorder_; }

private:
    void handle(const loopback::Request& request, loopback::Connection& connection) {
        recorder_.add(request);
        constexpr std::string_view kAllowed = "http://127.0.0.1:";
        if (request.method == "CONNECT" || !request.target.starts_with(kAllowed)) {
            connection.respond({.status = 403, .reason = "Forbidden", .headers = {}, .body = ""});
            return;
        }
        const std::string rest = request.target.substr(kAllowed.size());
        const auto slash = rest.find('/');
        const int port = std::stoi(rest.substr(0, slash));
        const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);

        std::string out = request.method + " " + path + " HTTP/1.1\r\n";
        for (const auto& [key, value] : request.headers) {
            if (!key.starts_with("Proxy-") && key != "Connection") {
                out += key + ": " + value + "\r\n";
            }
        }
        out += "Connection: close\r\n\r\n" + request.body;
        connection.send(relay(port, out));
    }

    static std::string relay(int port, const std::string& bytes) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
            char buffer[16384];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                answer.append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fd);
        return answer;
    }

    Recorder recorder_;
    loopback::LoopbackServer server_;  // last: stopped before what its handler uses
};

// A self-signed certificate for 127.0.0.1 (and nothing else) with its key, both PEM.
inline loopback::TlsIdentity makeSelfSignedIdentity() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(cert, key, EVP_sha256());

    const auto toPem = [](const std::function<void(BIO*)>& write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return pem;
    };
    loopback::TlsIdentity identity{
        toPem([&](BIO* bio) { PEM_write_bio_X509(bio, cert); }),
        toPem([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); })};
    X509_free(cert);
    EVP_PKEY_free(key);
    return identity;
}

}  // namespace velmora::http::testing_support
