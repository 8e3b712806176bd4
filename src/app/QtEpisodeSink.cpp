#include "app/QtEpisodeSink.h"

#include "app/EpisodeList.h"
#include "app/web/WebText.h"

namespace velmora::app {

QtEpisodeSink::QtEpisodeSink(EpisodeList* list) : list_(list), poster_(list) {
}

void QtEpisodeSink::appendRow(const Text& label, const Text& address) {
    // Converted on the worker's thread: the UI thread only adds the row.
    QString labelText = gbkToQString(label);
    QString addressText = gbkToQString(address);
    EpisodeList* list = list_;
    poster_.post([list, labelText = std::move(labelText), addressText = std::move(addressText)] {
        list->appendRow(labelText, addressText);
    });
}

}  // namespace velmora::app
