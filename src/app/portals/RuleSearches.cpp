/*
 * Runs portal searches and title reads on worker threads and reports their outcome through
 * signals. Searches and opens each have a channel with a round number, cancel tokens, waiting
 * flags and a timer, so opening a title leaves a search running. Starting work on a channel stops
 * what it did before. A worker's answer is posted through the dispatcher and counts only if its
 * round is current and its slot still waits; the timer clears the same flags, so a slot gets
 * either an answer or a silence, not both.
 */
#include "app/portals/RuleSearches.h"

#include <QTimer>
#include <thread>

#include "app/UiDispatcher.h"
#include "app/web/WebText.h"
#include "rules/Fetcher.h"

namespace velmora::app {

namespace {

// What the portal's recording found, replayed now (on the step's worker) when no step has asked yet.
portals::FixtureFindings recorded(const std::shared_ptr<const portals::RecordedFindings>& fixtures) {
    return fixtures ? fixtures->get() : portals::FixtureFindings{};
}

// Posters read per portal and search; a portal listing hundreds of candidates costs no more.
constexpr int kMaxPosters = 12;
// A transfer may run a little past the time limit: the limit's timer, not curl's own deadline, is what
// tells a portal that does not answer (it marks the portal silent and cancels the transfer).
constexpr std::chrono::milliseconds kPastTheLimit{1000};

QByteArray bytesOf(const std::string& text) {
    // The explicit length keeps zero bytes inside the text.
    return {text.data(), static_cast<qsizetype>(text.size())};
}

}  // namespace

RuleSearches::RuleSearches(QObject* parent)
    : QObject(parent), dispatcher_(std::make_shared<UiDispatcher>(this)) {
    // Registered so that queued signal connections can carry these types.
    qRegisterMetaType<FoundCandidate>();
    qRegisterMetaType<TitleRows>();
    for (Channel* channel : {&searches_, &opens_}) {
        channel->timer = new QTimer(this);
        channel->timer->setSingleShot(true);
        // A coarse timer may fire 5 % early; a portal gets its whole time limit.
        channel->timer->setTimerType(Qt::PreciseTimer);
    }
}

RuleSearches::~RuleSearches() {
    stop();
}

void RuleSearches::Channel::stop() {
    // Makes everything under way stale, including answers already posted but not yet run.
    // Cancelling the tokens below only ends the transfers sooner.
    ++current;
    for (const auto& token : tokens) {
        token->cancel();
    }
    tokens.clear();
    waiting.clear();
    timer->stop();
    // Drops the last round's timeout handler; otherwise each new round would add one more to the
    // same timer.
    timer->disconnect();
}

RuleSearches::Channel& RuleSearches::begin(Channel& channel, std::size_t portals) {
    // Has to come first: it empties both lists and moves the round number, which callers read
    // after begin(). From here on, tokens[i] and waiting[i] belong to the same portal.
    channel.stop();
    channel.waiting.assign(portals, true);
    for (std::size_t i = 0; i < portals; ++i) {
        channel.tokens.push_back(std::make_shared<http::CancelToken>());
    }
    return channel;
}

void RuleSearches::stop() {
    searches_.stop();
    opens_.stop();
}

void RuleSearches::stopOpen() {
    opens_.stop();
}

std::uint64_t RuleSearches::search(const std::vector<RulePortal>& portals, const Text& title) {
    Channel& channel = begin(searches_, portals.size());
    const std::uint64_t number = channel.current;
    for (std::size_t index = 0; index < portals.size(); ++index) {
        const auto& token = channel.tokens[index];
        const int portal = static_cast<int>(index);
        // The thread is detached and may outlast both the round and this object. It therefore
        // works on its own copies and shares ownership of the token and the dispatcher; members
        // are touched only inside the posted functions.
        std::thread([this, dispatcher = dispatcher_, token, number, portal, rule = portals[index].rule,
                     fixtures = portals[index].fixtures, title, limit = limit_] {
            // The fetcher is given the token itself, not the shared pointer; the thread's own copy
            // of that pointer keeps the token alive after stop() has cleared the channel's list.
            // With a limit of 10 s, the transfer's deadline would be 11 s.
            const auto fetcher = rules::networkFetcher(*token, limit + kPastTheLimit);
            portals::SearchOutcome outcome =
                portals::searchPortal(*rule, *fetcher, title, recorded(fixtures));
            QList<FoundCandidate> found;
            for (const rules::Candidate& candidate : outcome.candidates) {
                // A candidate the portal gave no title is listed under the title searched for.
                const Text gbk = portals::toGbk(*rule, candidate.title.empty() ? title : candidate.title);
                found.append({gbkToQString(gbk), bytesOf(gbk), candidate.link, candidate.poster});
            }
            // Posted before any poster is fetched, so slow images do not hold back the rows.
            dispatcher->post([this, number, portal, found, failure = QString::fromStdString(outcome.failure),
                              changed = QString::fromStdString(outcome.changed)] {
                std::vector<bool>& waiting = searches_.waiting;
                // The flag is already false when the timer has declared this portal silent; its
                // late answer is then dropped. The range test must precede the indexing.
                if (number != searches_.current || static_cast<std::size_t>(portal) >= waiting.size() ||
                    !waiting[portal]) {
                    return;
                }
                waiting[portal] = false;
                if (found.isEmpty()) {
                    emit portalEnded(number, portal, failure, changed);
                } else {
                    emit candidatesFound(number, portal, found);
                }
            });
            // Of 30 candidates only the first 12 are tried, and a cancelled token ends the loop
            // before the next fetch. A poster that cannot be had is skipped, and i stays the
            // candidate's index in the list posted above.
            for (int i = 0; i < found.size() && i < kMaxPosters && !token->cancelled(); ++i) {
                if (auto image = portals::fetchPoster(*rule, *fetcher, found[i].poster)) {
                    dispatcher->post([this, number, portal, i, bytes = bytesOf(*image)] {
                        // Only the round is compared, because the waiting flag was already cleared
                        // when the candidates were delivered.
                        if (number == searches_.current) {
                            emit posterLoaded(number, portal, i, bytes);
                        }
                    });
                }
            }
        }).detach();
    }
    connect(channel.timer, &QTimer::timeout, this, [this, number] {
        if (number != searches_.current) {
            return;
        }
        // One timer serves all portals and is not stopped when they have answered; it then finds
        // nothing waiting. Only portals still waiting are cancelled, so the others can go on
        // loading posters.
        for (std::size_t portal = 0; portal < searches_.waiting.size(); ++portal) {
            if (searches_.waiting[portal]) {
                searches_.waiting[portal] = false;
                searches_.tokens[portal]->cancel();
                emit portalSilent(number, static_cast<int>(portal));
            }
        }
    });
    channel.timer->start(limit_);
    return number;
}

std::uint64_t RuleSearches::open(const RulePortal& portal, const FoundCandidate& candidate) {
    // A single slot, so opening another title cancels the read before it.
    Channel& channel = begin(opens_, 1);
    const std::uint64_t number = channel.current;
    const auto& token = channel.tokens.front();
    std::thread([this, dispatcher = dispatcher_, token, number, rule = portal.rule,
                 fixtures = portal.fixtures, link = candidate.link, limit = limit_] {
        const auto fetcher = rules::networkFetcher(*token, limit + kPastTheLimit);
        const portals::TitleOutcome outcome = portals::readTitle(*rule, *fetcher, link, recorded(fixtures));
        TitleRows rows;
        // The three lists grow together, so one index describes one row. Missing groups are filled
        // with empty strings: 3 rows with 1 group give that group, then two empty ones.
        for (std::size_t i = 0; i < outcome.rows.size(); ++i) {
            rows.labels.append(bytesOf(portals::toGbk(*rule, outcome.rows[i].label)));
            rows.addresses.append(bytesOf(portals::toGbk(*rule, outcome.rows[i].address)));
            rows.groups.append(i < outcome.groups.size()
                                   ? gbkToQString(portals::toGbk(*rule, outcome.groups[i]))
                                   : QString());
        }
        dispatcher->post([this, number, rows, failure = QString::fromStdString(outcome.failure),
                          changed = QString::fromStdString(outcome.changed)] {
            // Drops the answer of a read that was stopped, replaced or already reported as silent.
            if (number != opens_.current || opens_.waiting.empty() || !opens_.waiting[0]) {
                return;
            }
            opens_.waiting[0] = false;
            // The only slot has answered, so nothing is left to time.
            opens_.timer->stop();
            emit titleRead(number, rows, failure, changed);
        });
    }).detach();
    connect(channel.timer, &QTimer::timeout, this, [this, number] {
        if (number == opens_.current && !opens_.waiting.empty() && opens_.waiting[0]) {
            // Cleared before the signal, so an answer arriving later is not reported as well.
            opens_.waiting[0] = false;
            opens_.tokens[0]->cancel();
            emit titleSilent(number);
        }
    });
    channel.timer->start(limit_);
    return number;
}

}  // namespace velmora::app
