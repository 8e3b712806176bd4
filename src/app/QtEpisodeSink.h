#pragma once

#include <QString>
#include <cstddef>
#include <functional>

#include "app/UiDispatcher.h"
#include "scrape/Sinks.h"

namespace velmora::app {

class EpisodeList;

// Rows from the page workers, appended to the episode list on the UI thread in the order they come.
// Rows of a search go in only while that search is the current one: a new search empties the list,
// and rows of an earlier search still on their way are dropped when they arrive.
class QtEpisodeSink : public scrape::EpisodeSink {
public:
    // Both functions run on the UI thread: currentSearch names the search the list shows, ended hears
    // how that search's chain ended (the rows it found, the failure text when it found none).
    using CurrentSearch = std::function<scrape::SearchId()>;
    using Ended = std::function<void(std::size_t rows, const QString& failure)>;
    QtEpisodeSink(EpisodeList* list, CurrentSearch currentSearch, Ended ended);

    void appendRow(const Text& label, const Text& address) override;
    void appendSearchRow(scrape::SearchId search, const Text& label, const Text& address) override;
    void searchEnded(const scrape::SearchEnd& end) override;
    // After this, rows still arriving are dropped. UI thread only.
    void shutDown() { dispatcher_.detach(); }

private:
    bool isCurrent(scrape::SearchId search) const { return search == 0 || search == currentSearch_(); }

    EpisodeList* list_;
    CurrentSearch currentSearch_;
    Ended ended_;
    UiDispatcher dispatcher_;
};

}  // namespace velmora::app
