/*
 * Checks a title by fetching its search page, then running a session on the title page found there
 * and counting the rows its workers report. The requests of both steps go through one shared
 * state, which holds the pacer, the cancel token and the last failure text. Cancellation is tested
 * after the search and again after the chain, and either test returns the result with its default
 * outcome, Cancelled.
 */
#include "follow/FollowCheck.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "http/Download.h"
#include "http/WebRequest.h"
#include "scrape/PosterBlockText.h"
#include "scrape/Sinks.h"
#include "session/Session.h"

namespace velmora::follow {
namespace {

// A chain makes at most three paced requests of a bounded time each; past this it is abandoned.
constexpr std::chrono::minutes kChainDeadline{5};

// Rows are counted, never kept: a check shows nothing.
class CountingSink : public scrape::EpisodeSink {
public:
    void appendRow(const Text& /*label*/, const Text& /*address*/) override { ++rows_; }
    int rows() const { return rows_.load(); }

private:
    // Atomic because rows may be added on worker threads, even while the checking thread reads the
    // count after a missed deadline.
    std::atomic<int> rows_{0};
};

scrape::FetchedPage plainFetch(const Text& address, http::CancelToken& cancel) {
    Text message;
    http::RequestError error = http::RequestError::none;
    Text page = http::webRequest({.address = address, .message = &message, .error = &error}, cancel);
    // An empty failure is what marks success to the callers, so the message is passed on only with
    // an error.
    return {std::move(page), error == http::RequestError::none ? Text() : std::move(message)};
}

}  // namespace

// What the chain's workers reach; shared with them, so a worker that outlives a check finds it alive.
struct FollowChecker::Shared {
    Shared(CheckNetwork net, std::chrono::milliseconds interval) : network(std::move(net)), pacer(interval) {}

    scrape::FetchedPage pacedFetch(const Text& address) {
        if (!pacer.wait()) {
            // Cancelled before its turn: the page has no failure text and looks like an empty
            // success, so check tests cancelled() before it reads the result.
            return {};
        }
        scrape::FetchedPage page = network.fetchPage(address, cancel);
        pacer.finished();
        if (!page.failure.empty()) {
            std::lock_guard lock(mutex);
            lastFailure = page.failure;
        }
        return page;
    }

    CheckNetwork network;
    RequestPacer pacer;
    http::CancelToken cancel;
    std::mutex mutex;
    Text lastFailure;
};

FollowChecker::FollowChecker(hosts::HostConfig hosts, CheckNetwork network,
                             std::chrono::milliseconds interval)
    : hosts_(std::move(hosts)) {
    // Each function is defaulted by itself, so a caller may replace one and keep the other.
    if (!network.fetchPage) {
        network.fetchPage = plainFetch;
    }
    if (!network.downloadPoster) {
        network.downloadPoster = [](const Text& address, http::CancelToken& cancel) {
            return http::download(address, &cancel);
        };
    }
    shared_ = std::make_shared<Shared>(std::move(network), interval);
}

FollowChecker::~FollowChecker() = default;

void FollowChecker::cancel() {
    // The pacer goes first: by the time the token aborts a transfer, cancelled() already answers
    // true, and check does not report the abort as an unreachable portal.
    shared_->pacer.cancel();
    shared_->cancel.cancel();
}

bool FollowChecker::cancelled() const {
    return shared_->pacer.cancelled();
}

TitleCheck FollowChecker::check(const Text& title, bool withPoster) {
    TitleCheck result;
    const Text searchPage = hosts::searchAddress(hosts_, title);
    const scrape::FetchedPage search = shared_->pacedFetch(searchPage);
    if (cancelled()) {
        return result;
    }
    if (!search.failure.empty()) {
        result.outcome = CheckOutcome::Unreachable;
        result.failure = search.failure;
        return result;
    }
    const scrape::PosterBlock block = scrape::posterBlockInPage(search.text, searchPage);
    if (block.titleAddress.empty()) {
        result.outcome = CheckOutcome::NotFound;
        return result;
    }

    {
        std::lock_guard lock(shared_->mutex);
        // The checker is reused from title to title, so an earlier title's failure must not be
        // reported for this one.
        shared_->lastFailure.clear();
    }
    auto rows = std::make_shared<CountingSink>();
    {
        session::Session session(
            {.hosts = hosts_,
             .network = {
                 .fetchPage = [shared = shared_](const Text& address, http::CancelToken& /*session*/) {
                     // The session's own token is ignored: the transfer runs under the checker's,
                     // which is the one cancel() reaches. The captured pointer keeps the shared
                     // state alive for a late worker.
                     return shared->pacedFetch(address);
                 }}});
        session.attach({.episodes = rows});
        session.startPageWorkers(block.titleAddress);
        session.waitIdle(kChainDeadline);
    }
    if (cancelled()) {
        return result;
    }
    result.episodes = rows->rows();
    result.outcome = result.episodes > 0 ? CheckOutcome::Listed : CheckOutcome::NoEpisodes;
    // A failure is reported only when no row came; a chain that lost one request but still found
    // episodes counts as Listed without a text.
    if (result.episodes == 0) {
        std::lock_guard lock(shared_->mutex);
        result.failure = shared_->lastFailure;
    }
    // The poster does not depend on the episode count. A cancel during this wait leaves it empty
    // and keeps the outcome already set.
    if (withPoster && !block.posterAddress.empty() && shared_->pacer.wait()) {
        result.poster = shared_->network.downloadPoster(block.posterAddress, shared_->cancel);
        shared_->pacer.finished();
    }
    return result;
}

}  // namespace velmora::follow
