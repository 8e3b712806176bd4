// A failed request leaves a warning in the log with its numbered text (or curl's reason) and its
// address; a request that worked leaves nothing above debug level.

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "http/CancelToken.h"
#include "http/Download.h"
#include "http/FetchPageText.h"
#include "http/WebRequest.h"
#include "support/StaticPages.h"
#include "text/CodePage.h"

namespace velmora::http {
namespace {

using base::LogArea;
using base::LogLevel;

// The defaulted comparison covers all three fields, so a whole vector of entries can be checked at
// once and a message must match byte for byte.
struct Entry {
    LogArea area;
    LogLevel level;
    std::string message;
    bool operator==(const Entry&) const = default;
};

// Keeps every warning; debug lines only count.
class RecordingLog final : public base::LogSink {
public:
    // Binding lasts as long as the object: only lines logged while it lives can reach warnings(),
    // and the destructor binds nullptr so that no later line is written to a dead recorder.
    // Copying is deleted because the bound address belongs to this one object.
    RecordingLog() { base::bindLog(this); }
    ~RecordingLog() override { base::bindLog(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    bool enabled(LogArea, LogLevel) const override { return true; }
    void write(LogArea area, LogLevel level, std::string_view message) override {
        std::lock_guard lock(mutex_);
        if (level == LogLevel::Warning) {
            warnings_.push_back({area, level, std::string(message)});
        }
    }
    std::vector<Entry> warnings() const {
        // The copy is made under the lock, so a test can compare it while another thread is still
        // in write().
        std::lock_guard lock(mutex_);
        return warnings_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> warnings_;
};

TEST(RequestLog, ANumberedFailureIsLoggedWithItsAddress) {
    RecordingLog log;
    Text message;
    EXPECT_EQ(webRequest({.address = "ftp://portal.test/a.html", .message = &message}), "");
    EXPECT_EQ(log.warnings(), (std::vector<Entry>{{LogArea::Http, LogLevel::Warning,
                                                   "701 解析URL地址失败! GET ftp://portal.test/a.html"}}));
}

TEST(RequestLog, AFailedBlockingGetIsLoggedWithItsAddress) {
    velmora::testing::StaticPages site;
    RecordingLog log;
    // No page was set for this path, so the GET is answered with an error status. The expected
    // reason is curl's own text for that, not a numbered one.
    const std::string poster = site.url("/poster.png");
    EXPECT_TRUE(download(poster).empty());
    EXPECT_EQ(log.warnings(),
              (std::vector<Entry>{{LogArea::Http, LogLevel::Warning,
                                   "GET " + poster + ": failed: HTTP response code said error"}}));
}

// A transfer ended by the close is not the server's fault: no warning for it.
TEST(RequestLog, ACancelledFetchIsNoWarning) {
    velmora::testing::StaticPages site;
    site.set("/dianshi/list.php", "<html></html>");
    RecordingLog log;
    CancelToken cancel;
    // The token is cancelled before the fetch starts, so the request count below stays at 0.
    cancel.cancel();
    EXPECT_EQ(fetchPageText(site.url("/dianshi/list.php"), &cancel), "");
    EXPECT_EQ(site.requests("/dianshi/list.php"), 0);
    EXPECT_TRUE(log.warnings().empty());
}

TEST(RequestLog, ARequestThatWorkedLeavesNoWarning) {
    velmora::testing::StaticPages site;
    site.set("/dianshi/list.php", "<html></html>");
    RecordingLog log;
    // Both entry points run under the same recorder, so a warning from either one would fail the
    // last check.
    EXPECT_EQ(fetchPageText(site.url("/dianshi/list.php")), "<html></html>");
    EXPECT_EQ(webRequest({.address = site.url("/dianshi/list.php")}), "<html></html>");
    EXPECT_TRUE(log.warnings().empty());
}

}  // namespace
}  // namespace velmora::http
