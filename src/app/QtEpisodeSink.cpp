#include "app/QtEpisodeSink.h"

#include "app/EpisodeList.h"
#include "app/web/WebText.h"

namespace velmora::app {

QtEpisodeSink::QtEpisodeSink(EpisodeList* list, CurrentSearch currentSearch, Ended ended)
    : list_(list), currentSearch_(std::move(currentSearch)), ended_(std::move(ended)), dispatcher_(list) {
}

void QtEpisodeSink::appendRow(const Text& label, const Text& address) {
    appendSearchRow(0, label, address);
}

void QtEpisodeSink::appendSearchRow(scrape::SearchId search, const Text& label, const Text& address) {
    // Converted on the worker's thread: the UI thread only adds the row.
    QString labelText = gbkToQString(label);
    QString addressText = gbkToQString(address);
    // The list is the poster's target: the call runs only while the list, and so its window and this
    // sink, are alive. The search is compared there, on the UI thread, where searches begin.
    dispatcher_.post([this, search, labelText = std::move(labelText), addressText = std::move(addressText)] {
        if (isCurrent(search)) {
            list_->appendRow(labelText, addressText);
        }
    });
}

void QtEpisodeSink::searchEnded(const scrape::SearchEnd& end) {
    QString failure = gbkToQString(end.failure);
    dispatcher_.post([this, search = end.search, rows = end.rows, failure = std::move(failure)] {
        if (isCurrent(search) && ended_) {
            ended_(rows, failure);
        }
    });
}

}  // namespace velmora::app
