#pragma once

// A loopback server of fixed HTML pages by path, changeable while it runs; any other path is a 404.
// It counts the requests for each path.

#include <map>
#include <mutex>
#include <string>

#include "loopback/LoopbackServer.h"

namespace velmora::testing {

class StaticPages {
public:
    StaticPages();

    void set(const std::string& path, std::string html);
    std::string url(const std::string& path) const { return server_.baseUrl() + path; }
    int requests(const std::string& path);

private:
    void serve(const loopback::Request& request, loopback::Connection& connection);

    std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    std::map<std::string, int> requests_;
    loopback::LoopbackServer server_;  // last: stops before the pages it serves go away
};

}  // namespace velmora::testing
