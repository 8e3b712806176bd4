#pragma once

#include <QPointer>
#include <functional>

#include "app/UiDispatcher.h"
#include "scrape/Sinks.h"

namespace velmora::app {

class PictureBox;

// The poster download's bytes, straight into the poster box. A search's poster, downloaded on a worker
// thread, is shown on the UI thread and only while that search is the current one, so that a late
// poster of an earlier search never replaces a newer one.
class QtPosterSink : public scrape::PosterSink {
public:
    // currentSearch runs on the UI thread.
    QtPosterSink(PictureBox* box, std::function<scrape::SearchId()> currentSearch);

    void showPoster(const ByteBuffer& image) override;
    void showSearchPoster(scrape::SearchId search, const ByteBuffer& image) override;
    // After this, posters still arriving are dropped. UI thread only.
    void shutDown() { dispatcher_.detach(); }

private:
    QPointer<PictureBox> box_;
    std::function<scrape::SearchId()> currentSearch_;
    UiDispatcher dispatcher_;
};

}  // namespace velmora::app
