#pragma once

// A loopback server of fixed HTML pages by path, changeable while it runs; any other path is a 404.
// It counts the requests for each path.

#include <map>
#include <mutex>
#include <string>

#include "loopback/LoopbackServer.h"

namespace velmora::app::testing {

class StaticPages {
public:
    StaticPages()
        : server_([this](const loopback::Request& request, loopback::Connection& connection) {
              loopback::Response response;
              std::lock_guard lock(mutex_);
              ++requests_[request.path];
              const auto it = pages_.find(request.path);
              if (it == pages_.end()) {
                  response.status = 404;
                  response.reason = "Not Found";
              } else {
                  response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                  response.body = it->second;
              }
              connection.respond(response);
          }) {}

    void set(const std::string& path, std::string html) {
        std::lock_guard lock(mutex_);
        pages_[path] = std::move(html);
    }
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        return requests_[path];
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    std::map<std::string, int> requests_;
    loopback::LoopbackServer server_;  // last: stops before the pages it serves go away
};

}  // namespace velmora::app::testing
