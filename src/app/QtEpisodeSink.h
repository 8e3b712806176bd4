#pragma once

#include "app/UiPoster.h"
#include "scrape/Sinks.h"

namespace velmora::app {

class EpisodeList;

// Rows from the page workers, appended to the episode list on the UI thread in the order they come.
class QtEpisodeSink : public scrape::EpisodeSink {
public:
    explicit QtEpisodeSink(EpisodeList* list);

    void appendRow(const Text& label, const Text& address) override;
    // After this, rows still arriving are dropped. UI thread only.
    void shutDown() { poster_.detach(); }

private:
    EpisodeList* list_;
    UiPoster poster_;
};

}  // namespace velmora::app
