#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/portals/RuleSearches.h"

namespace velmora::app {

// One search on rule portals, as the window follows it: which portals it asked (slots, each an index
// into the portals offered), what each found or how it ended, and whether a candidate was opened. It
// decides what the status line says while the answers come in; the window only shows it.
class RuleSearchRound {
public:
    // A new round for the title as typed (GBK) on these portals.
    void begin(QByteArray title, std::vector<int> portals);

    int portalCount() const { return static_cast<int>(portals_.size()); }
    // The index into the portals offered of a slot.
    int portalOf(int slot) const { return portals_[static_cast<std::size_t>(slot)]; }

    // A slot's candidates. Returns the one to open at once, or -1: a round on one portal opens its
    // candidate of that very title (else its first), as the built-in portal's search opens its one title.
    int found(int slot, QList<FoundCandidate> candidates);
    // A slot that found nothing: failure and changed (the step of a changed page) may be empty.
    void ended(int slot, QString failure, QString changed);

    // Marks the round opened on a slot's candidate and returns it; nullptr when there is no such one.
    const FoundCandidate* open(int slot, int candidate);
    bool opened() const { return opened_; }

    // What the status line says now, if anything: nameOf gives a slot's portal name.
    std::optional<QString> status(const QString& title, const std::function<QString(int slot)>& nameOf) const;

private:
    struct Slot {
        QList<FoundCandidate> found;
        QString failure;
        QString changed;
    };

    QByteArray title_;
    std::vector<int> portals_;
    std::vector<Slot> slots_;
    int ended_ = 0;
    bool opened_ = false;
};

}  // namespace velmora::app
