#pragma once

// A misbehaving portal on loopback and the program's session without a window: page fetches through
// webRequest with the session's shut-down token, rows and menu items recorded. Each test serves the title
// page it needs and reads what the user would see: the rows, the menu items, nothing else.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "loopback/LoopbackServer.h"
#include "scrape/Sinks.h"
#include "session/Session.h"
#include "support/RecordingSinks.h"
#include "text/CodePage.h"

namespace velmora::hostile {

using Rows = std::vector<testing::Row>;
using testing::RecordingSinks;

// The worker side of one search, through the session: the page-worker chain on a title address.
class SearchRun {
public:
    SearchRun() { session_.attach({.episodes = sinks_, .menu = sinks_}); }
    ~SearchRun() { session_.shutDown(std::chrono::seconds(5)); }
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Starts the chain on titleAddress as the app does after a completed search page.
    void start(const Text& titleAddress) { session_.startPageWorkers(titleAddress); }
    // True once every worker of the chain has ended.
    bool finished(std::chrono::milliseconds deadline) { return session_.waitIdle(deadline); }

    session::Session& session() { return session_; }
    const RecordingSinks& sinks() const { return *sinks_; }

private:
    std::shared_ptr<RecordingSinks> sinks_ = std::make_shared<RecordingSinks>();
    session::Session session_{{}};
};

// Counts what a handler did and lets the test wait for it with a deadline.
class Progress {
public:
    void add(int amount = 1) {
        {
            std::lock_guard lock(mutex_);
            count_ += amount;
        }
        changed_.notify_all();
    }
    bool waitFor(int atLeast, std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return count_ >= atLeast; });
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// Paces a misbehaving handler (one byte a second, say): waits up to total, but returns as soon as the
// server stops, so no handler outlives its test.
inline void pause(const loopback::Connection& connection, std::chrono::milliseconds total) {
    const auto end = std::chrono::steady_clock::now() + total;
    while (!connection.stopping() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline std::string spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

// A title page of the numbered-episode layout, in GBK; episodes are (number, address without http://).
inline Text episodePage(const std::vector<std::pair<std::string, std::string>>& episodes,
                        const std::string& charset = "gbk") {
    std::string page =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"" + charset + "\" />\r\n</head>\r\n";
    page += "<body>\r\n" + spaces(20) + "<div class=\"num-tab-main g-clear js-tab\">\r\n";
    for (const auto& [number, address] : episodes) {
        page += spaces(68) + "<a data-num=\"" + number + "\" data-daochu=\"to=site\" href=\"http://" +
                address + "\">\r\n" + spaces(72) + "第" + number + "集\r\n" + spaces(68) + "</a>\r\n";
    }
    page += spaces(20) + "</div>\r\n";
    page += "<div data-block=\"tj-xiangguan\" class=\"shipin p-mod g-clear \" monitor-desc=\"相关视频\">\r\n";
    page += "</div>\r\n</body>\r\n</html>\r\n";
    return text::utf8ToGbk(page);
}

// A title page of the picture-tile layout; titles in UTF-8 here, converted to GBK unless asUtf8.
inline Text tilePage(const std::vector<std::pair<std::string, std::string>>& tiles,
                     const std::string& charset, bool asUtf8 = false) {
    std::string page = "<html><head><meta charset=\"" + charset + "\"></head><body>\r\n";
    page += spaces(8) +
            "\t<ul class=\"list w-newfigure-list g-clear js-year-page\" style=\"display:block;\">\r\n";
    for (const auto& [title, address] : tiles) {
        page += spaces(12) + "<li  title='" + title +
                "' class='w-newfigure w-newfigure-180x153'><a href='http://" + address +
                "' data-daochu=to=site class='js-link'></a></li>\r\n";
    }
    page += spaces(8) + "\t</ul>\r\n" + spaces(8) +
            "<div class=\"juji-page\"><div monitor-desc='分页' id='js-ew-page' data-block='js-ew-page'  "
            "class='ew-page'></div></div>\r\n</body></html>\r\n";
    return asUtf8 ? page : text::utf8ToGbk(page);
}

inline Rows episodeRows(const std::vector<std::pair<std::string, std::string>>& episodes) {
    Rows rows;
    for (const auto& [number, address] : episodes) {
        rows.push_back({number, "http://" + address});
    }
    return rows;
}

inline std::vector<std::pair<std::string, std::string>> numberedEpisodes(int count) {
    std::vector<std::pair<std::string, std::string>> episodes;
    for (int i = 1; i <= count; ++i) {
        episodes.emplace_back(std::to_string(i), "v.test/play/" + std::to_string(i) + ".html");
    }
    return episodes;
}

// Runs the worker chain against a server that answers every request with page; returns the rows, and
// how many requests the chain made through requests when given.
inline Rows servedRows(std::chrono::seconds timeout, const Text& page, int* requests = nullptr) {
    std::atomic<int> count{0};
    loopback::LoopbackServer server([&](const loopback::Request&, loopback::Connection& connection) {
        ++count;
        connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = page});
    });
    SearchRun run;
    run.start(server.baseUrl() + "/title/1.html");
    EXPECT_TRUE(run.finished(timeout));
    if (requests != nullptr) {
        *requests = count.load();
    }
    return run.sinks().rows();
}

}  // namespace velmora::hostile
