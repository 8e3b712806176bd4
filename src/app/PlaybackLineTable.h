#pragma once

#include <QString>
#include <array>

namespace velmora::app {

// The seven playback lines, in the order of the line window's items. Each prefix is scheme, "://",
// host, path, "?", query key and "="; an episode address is appended right after the "=".
class PlaybackLineTable {
public:
    static constexpr int kLineCount = 7;
    // Line 0 is current from start-up until the user picks another.
    static constexpr int kDefaultLine = 0;

    // hosts[i] is the host (with port, if any) of line i's service.
    explicit PlaybackLineTable(const std::array<QString, kLineCount>& hosts);

    static bool isLine(int index) { return index >= 0 && index < kLineCount; }
    // Empty outside 0 to 6.
    static QString itemText(int index);
    QString prefix(int index) const;

private:
    std::array<QString, kLineCount> prefixes_;
};

}  // namespace velmora::app
