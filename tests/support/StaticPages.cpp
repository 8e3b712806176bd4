/*
 * Answers loopback requests from a table of pages and records what was asked for. Tests change
 * pages, set holds and read the records while the server calls serve for its requests; mutex_
 * guards the state they share. arrived_ tells a waiting test that a request was counted, and
 * released_ wakes requests that are held back.
 */
#include "support/StaticPages.h"

namespace velmora::testing {

StaticPages::StaticPages(std::string defaultType)
    : defaultType_(std::move(defaultType)),
      server_([this](const loopback::Request& request, loopback::Connection& connection) {
          serve(request, connection);
      }) {
}

void StaticPages::set(const std::string& path, std::string body) {
    set(path, std::move(body), defaultType_);
}

void StaticPages::set(const std::string& path, std::string body, std::string contentType) {
    std::lock_guard lock(mutex_);
    pages_[path] = {std::move(contentType), std::move(body)};
}

void StaticPages::hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    held_.insert(path);
}

void StaticPages::releaseAll() {
    {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    // Notified after the block above has given up the mutex, so a woken request can take it at
    // once.
    released_.notify_all();
}

int StaticPages::requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return requests_[path];
}

std::vector<std::string> StaticPages::targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
}

void StaticPages::clearTargets() {
    std::lock_guard lock(mutex_);
    targets_.clear();
}

bool StaticPages::requested(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    for (const std::string& target : targets_) {
        if (target.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool StaticPages::waitForRequest(const std::string& path, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return requests_[path] > 0; });
}

loopback::Request StaticPages::lastRequest(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = lastRequests_.find(path);
    return it == lastRequests_.end() ? loopback::Request{} : it->second;
}

void StaticPages::serve(const loopback::Request& request, loopback::Connection& connection) {
    loopback::Response response;
    {
        std::unique_lock lock(mutex_);
        // Counted before the hold, so waitForRequest returns while a held request is still
        // unanswered.
        ++requests_[request.path];
        arrived_.notify_all();
        lastRequests_[request.path] = request;
        if (request.path != "/favicon.ico") {
            targets_.push_back(request.target);
        }
        // The server's stop is only polled.
        while (held_.contains(request.path) && !connection.stopping()) {
            // The wait gives up the mutex, so set and releaseAll can run meanwhile; 50 ms bounds
            // how long a stop goes unnoticed.
            released_.wait_for(lock, std::chrono::milliseconds(50));
        }
        // Looked up after the hold, so a page set while the request was held is the one served.
        const auto it = pages_.find(request.path);
        if (it == pages_.end()) {
            response.status = 404;
            response.reason = "Not Found";
        } else {
            response.headers = {{"Content-Type", it->second.contentType}};
            response.body = it->second.body;
        }
    }
    // Sent from a copy with the mutex free, so a slow client does not block the test's calls.
    connection.respond(response);
}

}  // namespace velmora::testing
