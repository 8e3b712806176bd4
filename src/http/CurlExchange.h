/*
 * Runs one HTTP request on a curl easy handle that a multi handle drives. The calls before send()
 * set options and state; connect() must precede openRequest(), which builds the URL from host_ and
 * port_. send() blocks while the static callbacks fill the header block, the body and the progress
 * flags, and classify() then condenses these into outcome_. The calls after send() read that
 * outcome and the collected bytes.
 */
#pragma once

// One exchange of webRequest on libcurl; made by CurlTransport.

#include <chrono>
#include <limits>
#include <memory>

#include <curl/curl.h>

#include "http/CancelToken.h"
#include "http/HttpExchange.h"
#include "http/TransportOptions.h"

namespace velmora::http {

class CurlExchange final : public HttpExchange {
public:
    // nullptr when libcurl cannot make the handles or proxyName is no usable HTTP proxy.
    static std::unique_ptr<CurlExchange> open(const Text& proxyName, const CurlTransportOptions& options);
    ~CurlExchange() override;
    // The destructor frees the raw handles, and curl holds this object's address as callback data,
    // so it can be neither copied nor moved.
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    bool connect(const Text& host, std::uint16_t port) override;
    bool openRequest(const Text& verb, const Text& objectName, bool secure) override;
    bool setTimeouts(int milliseconds) override;
    bool setLimits(std::chrono::milliseconds total, std::size_t maxBodyBytes) override;
    bool setCredentials(AuthTarget target, const Text& userName, const Text& password) override;
    bool setAutomaticCookies(bool enabled) override;
    bool disableRedirects() override;
    bool addRequestHeaders(const Text& headerText) override;
    bool send(const Text& body) override;
    bool receiveResponse() override;
    // Both reads append to what the caller passes and empty body_, so a second call adds nothing;
    // false can still come with a partial body.
    bool readBody(ByteBuffer& body) override;
    bool readBodyText(Text& body) override;
    std::optional<Text> rawHeaders() override;
    bool bodyOverLimit() const override { return outcome_ == Outcome::overLimit; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Outcome { notRun, complete, sendFailed, receiveFailed, readFailed, overLimit };

    CurlExchange(CURL* easy, CURLM* multi, CancelToken* cancel);
    bool applyMethod();
    void runTransfer();
    Outcome classify(CURLcode result, bool aborted) const;
    bool finalBlockComplete() const;

    // curl takes plain function pointers, so these are static and get the exchange through self. A
    // returned count short of size * count makes curl end the transfer.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onConnected(void* self, char* remoteIp, char* localIp, int remotePort, int localPort);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded);

    CURL* easy_;
    CURLM* multi_;
    curl_slist* headerList_ = nullptr;
    CancelToken* cancel_;

    Text host_;
    std::uint16_t port_ = 0;
    Text verb_ = "GET";
    // curl does not copy the body given as CURLOPT_POSTFIELDS, so it must stay unchanged here
    // until the transfer ends.
    Text requestBody_;
    bool followRedirects_ = true;
    std::chrono::milliseconds timeout_{30000};
    std::size_t maxBodyBytes_ = std::numeric_limits<std::size_t>::max();
    bool overLimit_ = false;

    Text block_;  // header block of the latest response, CR LF lines
    bool blockComplete_ = false;
    bool anyHeader_ = false;
    bool connected_ = false;
    // Starts below zero so that even a first progress report of 0 bytes counts as activity.
    curl_off_t uploaded_ = -1;
    Clock::time_point lastActivity_{};
    Text body_;  // bytes, zeros included
    Outcome outcome_ = Outcome::notRun;
};

}  // namespace velmora::http
