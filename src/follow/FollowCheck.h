#pragma once

// A followed title looked at again: its search page, then the session's page-worker chain on the title
// page the poster block leads to, counting rows (nothing is shown). Every request, the poster's too,
// waits its turn at the pacer, so the portal sees at most one per interval; one title at a time.
// Plain C++; check runs on the caller's thread (a tool's main thread, the program's checker thread) and
// cancel may come from any other.

#include <chrono>
#include <functional>
#include <memory>

#include "follow/RequestPacer.h"
#include "hosts/HostConfig.h"
#include "http/CancelToken.h"
#include "scrape/WorkerContext.h"
#include "text/Text.h"

namespace velmora::follow {

// The polite pace: at most one request to the portal per second.
inline constexpr std::chrono::milliseconds kRequestInterval{1000};

enum class CheckOutcome {
    Listed,       // the chain found episodes
    NoEpisodes,   // the title page was read but listed none (the count is not to be trusted)
    NotFound,     // the search page has no poster block for the title
    Unreachable,  // the search page could not be fetched: the portal is down, skip the rest
    Cancelled,
};

struct TitleCheck {
    CheckOutcome outcome = CheckOutcome::Cancelled;
    int episodes = 0;
    Text failure{};       // the numbered text of the failed request, when one failed
    ByteBuffer poster{};  // the poster's bytes, when asked for and fetched
};

struct CheckNetwork {
    // Empty: webRequest with the address alone, and http::download; both under the checker's token.
    std::function<scrape::FetchedPage(const Text& address, http::CancelToken& cancel)> fetchPage{};
    std::function<ByteBuffer(const Text& address, http::CancelToken& cancel)> downloadPoster{};
};

class FollowChecker {
public:
    explicit FollowChecker(hosts::HostConfig hosts, CheckNetwork network = {},
                           std::chrono::milliseconds interval = kRequestInterval);
    ~FollowChecker();
    FollowChecker(const FollowChecker&) = delete;
    FollowChecker& operator=(const FollowChecker&) = delete;

    // Blocking. withPoster: also fetch the title's poster (one more paced request).
    TitleCheck check(const Text& title, bool withPoster);
    // Ends the pace wait and any transfer at once; every later check returns Cancelled.
    void cancel();
    bool cancelled() const;

private:
    struct Shared;

    const hosts::HostConfig hosts_;
    std::shared_ptr<Shared> shared_;
};

}  // namespace velmora::follow
