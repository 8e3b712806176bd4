#include "support/StaticPages.h"

namespace velmora::testing {

StaticPages::StaticPages()
    : server_([this](const loopback::Request& request, loopback::Connection& connection) {
          serve(request, connection);
      }) {
}

void StaticPages::set(const std::string& path, std::string html) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(html);
}

int StaticPages::requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
}

void StaticPages::serve(const loopback::Request& request, loopback::Connection& connection) {
    loopback::Response response;
    {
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
    }
    connection.respond(response);
}

}  // namespace velmora::testing
