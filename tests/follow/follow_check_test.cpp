// A followed title looked at again against the sample portal: its episodes counted through the search
// page and the page-worker chain, at the pace asked for, an unknown title and a portal that is down told
// apart, and a cancel ending a wait at once.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "follow/FollowCheck.h"
#include "http/WebRequest.h"
#include "sample-portal/Portal.h"
#include "sample-portal/RefusingPort.h"
#include "text/CodePage.h"

namespace velmora::follow {
namespace {

using Clock = std::chrono::steady_clock;

// The check's requests as the portal would see them: when each went out, and what it asked for.
struct Requests {
    // Guards both vectors below: the fetch callback may run on another thread than the test that
    // reads them.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Clock::time_point> times;
    std::vector<Text> addresses;
};

// The returned callback holds a reference to requests, so the Requests object must outlive the
// checker; the tests declare it first for that reason.
CheckNetwork recording(Requests& requests) {
    return {.fetchPage = [&requests](const Text& address, http::CancelToken& cancel) -> scrape::FetchedPage {
                {
                    // Held only for the two pushes. Keeping it through the transfer would block a
                    // test waiting on arrived until the page had come in.
                    std::lock_guard lock(requests.mutex);
                    requests.times.push_back(Clock::now());
                    requests.addresses.push_back(address);
                }
                requests.arrived.notify_all();
                Text message;
                http::RequestError error = http::RequestError::none;
                Text page =
                    http::webRequest({.address = address, .message = &message, .error = &error}, cancel);
                // The message can hold a status line such as "200 OK" after a success too, so it
                // is passed on only when error is set.
                return {std::move(page), error == http::RequestError::none ? Text() : message};
            },
            .downloadPoster = {}};
}

hosts::HostConfig hostsAt(const std::string& host) {
    hosts::HostConfig hosts;
    hosts.searchHost = host;
    hosts.mainHost = host;
    return hosts;
}

class FollowCheckTest : public ::testing::Test {
protected:
    // One portal serves the whole suite, so its request counts carry over from test to test.
    static void SetUpTestSuite() { portal_ = std::make_unique<portal::Portal>(); }
    static void TearDownTestSuite() { portal_.reset(); }
    static inline std::unique_ptr<portal::Portal> portal_;
};

TEST_F(FollowCheckTest, CountsEachTitlesEpisodesAtThePaceAskedFor) {
    struct Case {
        const char* name;
        const char* title;  // UTF-8
        CheckOutcome outcome;
        int episodes;
        std::size_t requests;
    };
    // A listed title costs two requests, the search page and one title page; an unknown one ends
    // after the search page.
    const Case cases[] = {
        {"episode layout", "青石巷的春天", CheckOutcome::Listed, 40, 2},
        {"episode layout, GBK page", "云岭守望者", CheckOutcome::Listed, 24, 2},
        {"unknown title", "没有这部剧", CheckOutcome::NotFound, 0, 1},
    };
    constexpr std::chrono::milliseconds kInterval{250};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Requests requests;
        FollowChecker checker(hostsAt(portal_->host()), recording(requests), kInterval);
        const TitleCheck result = checker.check(text::utf8ToGbk(c.title), false);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.episodes, c.episodes);
        EXPECT_TRUE(result.poster.empty());
        std::lock_guard lock(requests.mutex);
        // Stops the test here on a mismatch, since front() on an empty vector is undefined.
        ASSERT_EQ(requests.times.size(), c.requests);
        // rfind with position 0 can match only at the start, so this is a prefix check.
        EXPECT_EQ(requests.addresses.front().rfind("http://" + portal_->host() + "/index.php?kw=", 0), 0u);
        for (std::size_t i = 1; i < requests.times.size(); ++i) {
            // Two requests give one gap to check, at least 250 ms; the unknown title's single
            // request gives none.
            EXPECT_GE(requests.times[i] - requests.times[i - 1], kInterval) << "request " << i;
        }
    }
}

TEST_F(FollowCheckTest, FetchesThePosterWhenAskedAtThePaceToo) {
    FollowChecker checker(hostsAt(portal_->host()), {}, std::chrono::milliseconds(100));
    // Read beforehand because the portal is shared: only the difference shows that this check
    // fetched the poster once.
    const std::size_t before = portal_->requestCount("/poster/qingshixiang.png");
    const TitleCheck result = checker.check(text::utf8ToGbk("青石巷的春天"), true);
    EXPECT_EQ(result.outcome, CheckOutcome::Listed);
    ASSERT_GE(result.poster.size(), 8u);
    EXPECT_EQ(result.poster[1], 'P');  // \x89PNG
    EXPECT_EQ(portal_->requestCount("/poster/qingshixiang.png"), before + 1);
}

TEST(FollowCheck, APortalThatRefusesIsUnreachable) {
    portal::RefusingPort refusing(0);
    ASSERT_TRUE(refusing.bound());
    FollowChecker checker(hostsAt("127.0.0.1:" + std::to_string(refusing.port())));
    const TitleCheck result = checker.check("T", true);
    EXPECT_EQ(result.outcome, CheckOutcome::Unreachable);
    // Only the code and its space are compared, not the wording that follows.
    EXPECT_EQ(result.failure.substr(0, 4), "711 ");  // the connection refused
}

// The second request waits an hour for its turn; the cancel ends that wait and the check at once.
TEST_F(FollowCheckTest, ACancelEndsThePaceWait) {
    Requests requests;
    FollowChecker checker(hostsAt(portal_->host()), recording(requests), std::chrono::hours(1));
    TitleCheck result;
    // Set to a different outcome so that Cancelled below can only have come from check().
    result.outcome = CheckOutcome::Listed;
    std::thread checking([&] { result = checker.check(text::utf8ToGbk("青石巷的春天"), false); });
    {
        // The lock must be released before the join: a further fetch would need this mutex to
        // record itself.
        std::unique_lock lock(requests.mutex);
        requests.arrived.wait(lock, [&] { return !requests.times.empty(); });
    }
    const auto cancelledAt = Clock::now();
    checker.cancel();
    // result is written by the other thread, so it is read only after the join.
    checking.join();
    EXPECT_LT(Clock::now() - cancelledAt, std::chrono::seconds(5));
    EXPECT_EQ(result.outcome, CheckOutcome::Cancelled);
    EXPECT_TRUE(checker.cancelled());
    // The cancel is lasting: a later check also ends as Cancelled and, as the count below shows,
    // sends no request.
    EXPECT_EQ(checker.check("T", false).outcome, CheckOutcome::Cancelled);
    std::lock_guard lock(requests.mutex);
    EXPECT_EQ(requests.times.size(), 1u);
}

}  // namespace
}  // namespace velmora::follow
