/*
 * Works out the texts of the playback lines once, in the constructor, and then answers by index;
 * an index outside the table gives an empty string, where at() alone would throw.
 */
#include "app/PlaybackLineTable.h"

namespace velmora::app {

namespace {

// Indexed by line number, so the order here must stay that of the indexes hosts::linePrefix and
// hosts::lineRoot take.
constexpr std::array<const char16_t*, PlaybackLineTable::kLineCount> kItemTexts{
    u"主线路", u"主线路1", u"主线路2", u"主线路3", u"主线路4", u"备用线路1", u"备用线路2",
};

}  // namespace

PlaybackLineTable::PlaybackLineTable(const hosts::HostConfig& hosts) {
    for (int index = 0; index < kLineCount; ++index) {
        // Prefixes are plain ASCII: the host passed the host-and-port check.
        prefixes_.at(index) = QString::fromStdString(hosts::linePrefix(hosts, index));
        roots_.at(index) = QString::fromStdString(hosts::lineRoot(hosts, index));
    }
}

QString PlaybackLineTable::itemText(int index) {
    return isLine(index) ? QString::fromUtf16(kItemTexts.at(index)) : QString();
}

QString PlaybackLineTable::prefix(int index) const {
    return isLine(index) ? prefixes_.at(index) : QString();
}

QString PlaybackLineTable::root(int index) const {
    return isLine(index) ? roots_.at(index) : QString();
}

}  // namespace velmora::app
