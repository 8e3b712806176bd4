/*
 * Holds the state of one search round and derives from it which candidate to open and what the
 * status line says. After begin(), each slot is to be reported once, through found() or ended(),
 * because both raise the count that tells when the round is complete. Once open() succeeds,
 * found() no longer proposes a candidate and status() stays quiet.
 */
#include "app/portals/RuleSearchRound.h"

#include <utility>

#include "app/StatusLine.h"

namespace velmora::app {

void RuleSearchRound::begin(QByteArray title, std::vector<int> portals) {
    title_ = std::move(title);
    portals_ = std::move(portals);
    slots_.assign(portals_.size(), Slot{});
    ended_ = 0;
    opened_ = false;
}

int RuleSearchRound::found(int slot, QList<FoundCandidate> candidates) {
    // The slot is not checked here or in ended(): it must lie between 0 and portalCount() - 1.
    Slot& entry = slots_[static_cast<std::size_t>(slot)];
    entry.found = std::move(candidates);
    ++ended_;
    if (portals_.size() != 1 || opened_) {
        return -1;
    }
    for (int i = 0; i < entry.found.size(); ++i) {
        if (entry.found[i].titleGbk == title_) {
            return i;
        }
    }
    // Also the answer for an empty list; open() then returns nullptr.
    return 0;
}

void RuleSearchRound::ended(int slot, QString failure, QString changed) {
    Slot& entry = slots_[static_cast<std::size_t>(slot)];
    entry.failure = std::move(failure);
    entry.changed = std::move(changed);
    ++ended_;
}

const FoundCandidate* RuleSearchRound::open(int slot, int candidate) {
    if (slot < 0 || slot >= portalCount() || candidate < 0 ||
        candidate >= slots_[static_cast<std::size_t>(slot)].found.size()) {
        return nullptr;
    }
    opened_ = true;
    // Points into slots_, so it holds only until the next begin() or the next found() for this
    // slot.
    return &slots_[static_cast<std::size_t>(slot)].found[candidate];
}

std::optional<QString> RuleSearchRound::status(const QString& title,
                                               const std::function<QString(int slot)>& nameOf) const {
    if (opened_) {
        return std::nullopt;  // the opened title's rows tell the status line how it went
    }
    int candidates = 0;
    int withCandidates = 0;
    for (const Slot& entry : slots_) {
        candidates += static_cast<int>(entry.found.size());
        withCandidates += entry.found.isEmpty() ? 0 : 1;
    }
    // Reported while other portals are still searching: with 5 found, none found and one pending,
    // it tells of 5 candidates on 1 portal.
    if (candidates > 0) {
        return status::portalsFound(title, candidates, withCandidates);
    }
    // "Nothing found" must wait until every slot has ended.
    if (ended_ < portalCount()) {
        return std::nullopt;
    }
    // A changed page outranks a failure, and the first such slot is the one named.
    for (int i = 0; i < portalCount(); ++i) {
        if (!slots_[static_cast<std::size_t>(i)].changed.isEmpty()) {
            return status::portalChanged(nameOf(i), slots_[static_cast<std::size_t>(i)].changed);
        }
    }
    if (portalCount() == 1 && !slots_.front().failure.isEmpty()) {
        const QString& failure = slots_.front().failure;
        return failure.startsWith(QStringLiteral("「")) ? failure : status::portalFailed(failure);
    }
    return status::nothingFound(title);
}

}  // namespace velmora::app
