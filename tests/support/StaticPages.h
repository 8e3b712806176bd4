#pragma once

// A loopback server of fixed pages by path (the query is ignored), changeable while it runs; any other
// path is a 404. It counts the requests for each path and keeps every request target as sent, the
// browser's own favicon requests left out, and the last request for each path. A held path is
// answered only once released.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "loopback/LoopbackServer.h"

namespace velmora::testing {

class StaticPages {
public:
    // defaultType: the Content-Type of pages set without one.
    explicit StaticPages(std::string defaultType = "text/html; charset=utf-8");

    void set(const std::string& path, std::string body);
    void set(const std::string& path, std::string body, std::string contentType);
    void hold(const std::string& path);
    void releaseAll();

    int requests(const std::string& path);
    std::vector<std::string> targets() const;
    void clearTargets();
    // Whether a request target starting with prefix came.
    bool requested(const std::string& prefix) const;
    // Waits until a request for path has come, at most timeout; whether one came.
    bool waitForRequest(const std::string& path, std::chrono::milliseconds timeout);
    // The last request for path as it came (method, headers, body); an empty method when none came.
    loopback::Request lastRequest(const std::string& path) const;

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    std::string baseUrl() const { return server_.baseUrl(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }
    std::uint16_t port() const { return server_.port(); }

private:
    struct Page {
        std::string contentType;
        std::string body;
    };

    void serve(const loopback::Request& request, loopback::Connection& connection);

    const std::string defaultType_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::condition_variable arrived_;
    std::map<std::string, Page> pages_;
    std::set<std::string> held_;
    std::map<std::string, int> requests_;
    std::vector<std::string> targets_;
    std::map<std::string, loopback::Request> lastRequests_;
    loopback::LoopbackServer server_;  // last: stops before the pages it serves go away
};

}  // namespace velmora::testing
