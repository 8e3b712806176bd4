#pragma once

// The candidates of a search on portals read by rules, grouped by portal: a group per portal searched,
// whose heading says how that portal's search stands (searching, found N, nothing, failed, no answer,
// its page seems to have changed), and a row per candidate with its poster, title and portal. A click
// on a candidate chooses it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTreeWidget>

namespace velmora::app {

struct FoundCandidate;

class CandidatePanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit CandidatePanel(QWidget* parent = nullptr);

    // A new search: one group per portal name, each "searching".
    void begin(const QStringList& portals);
    void addCandidates(int portal, const QList<FoundCandidate>& candidates);
    // The group's heading after its portal ended without candidates.
    void setPortalState(int portal, const QString& state);
    void setPoster(int portal, int candidate, const QByteArray& image);
    QByteArray poster(int portal, int candidate) const;

    int candidateCount(int portal) const;
    QString candidateTitle(int portal, int candidate) const;
    QString heading(int portal) const;
    // Chooses a candidate as a click on it does.
    void choose(int portal, int candidate);

signals:
    void candidateChosen(int portal, int candidate);

private:
    QStringList names_;
};

}  // namespace velmora::app
