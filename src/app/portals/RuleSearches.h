#pragma once

// Searches on portals read by rules, off the UI thread: one thread per portal and step, each under a
// token of its own, answers handed to the UI thread in order. A search on several portals runs them
// side by side: each portal's candidates come as soon as its answer is read, a portal that fails says
// so, one that does not answer within its time limit is marked silent and its late answer dropped, so
// no portal ever holds back another or the window.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "http/CancelToken.h"
#include "portals/PortalSearch.h"
#include "rules/Rule.h"
#include "text/Text.h"

class QTimer;

namespace velmora::app {

class UiDispatcher;

// One portal as the window offers it.
struct RulePortal {
    std::string id;
    QString name;
    std::shared_ptr<const rules::Rule> rule;
    std::shared_ptr<const portals::RecordedFindings> fixtures;  // null: nothing recorded to compare with
};

struct FoundCandidate {
    QString title;
    QByteArray titleGbk;
    std::string link;
    std::string poster;
};

// A title page's rows, label and address in GBK as the program holds them, with their groups.
struct TitleRows {
    QList<QByteArray> labels;
    QList<QByteArray> addresses;
    QList<QString> groups;  // row for row; empty texts when the portal does not group
};

class RuleSearches : public QObject {
    Q_OBJECT

public:
    // How long a portal may take to answer a search (and a title page) before it is marked silent.
    static constexpr std::chrono::milliseconds kDefaultLimit{10000};

    explicit RuleSearches(QObject* parent = nullptr);
    ~RuleSearches() override;
    RuleSearches(const RuleSearches&) = delete;
    RuleSearches& operator=(const RuleSearches&) = delete;

    void setTimeLimit(std::chrono::milliseconds limit) { limit_ = limit; }

    // Searches title (GBK) on every portal given; the portals' answers carry the number returned. A new
    // search or open ends the earlier ones' transfers and drops their answers.
    std::uint64_t search(const std::vector<RulePortal>& portals, const Text& title);
    // Reads a candidate's title page on portal.
    std::uint64_t open(const RulePortal& portal, const FoundCandidate& candidate);
    // Ends every transfer in progress; nothing more is reported.
    void stop();
    // Ends the current title page's read (a new search does not: its candidates may be the same).
    void stopOpen();

signals:
    // Portal index (in the order given to search) and its candidates, as soon as they are read.
    void candidatesFound(quint64 search, int portal, const QList<velmora::app::FoundCandidate>& candidates);
    // A portal's search is over with nothing: failure is a request's failure, changed names the step
    // whose page seems to have changed; both empty: the portal has no such title.
    void portalEnded(quint64 search, int portal, const QString& failure, const QString& changed);
    // A portal did not answer within the time limit.
    void portalSilent(quint64 search, int portal);
    void posterLoaded(quint64 search, int portal, int candidate, const QByteArray& image);
    // A title page read: its rows, or none with failure or changed as above.
    void titleRead(quint64 open, const velmora::app::TitleRows& rows, const QString& failure,
                   const QString& changed);
    void titleSilent(quint64 open);

private:
    // One search, or one title page, at a time: its number, its portals' tokens, the portals still
    // waited for and the time limit's timer.
    struct Channel {
        std::uint64_t current = 0;
        std::vector<std::shared_ptr<http::CancelToken>> tokens;
        std::vector<bool> waiting;
        QTimer* timer = nullptr;
        void stop();
    };
    static Channel& begin(Channel& channel, std::size_t portals);

    std::chrono::milliseconds limit_ = kDefaultLimit;
    Channel searches_;
    Channel opens_;
    std::shared_ptr<UiDispatcher> dispatcher_;
};

}  // namespace velmora::app

Q_DECLARE_METATYPE(velmora::app::FoundCandidate)
Q_DECLARE_METATYPE(velmora::app::TitleRows)
