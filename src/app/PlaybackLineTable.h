#pragma once

#include <QString>
#include <array>

#include "hosts/HostConfig.h"

namespace velmora::app {

// The seven playback lines, in the order of the line window's items: each an item text and a prefix
// (scheme, "://", host, path, "?", query key, "=") that an episode address is appended to.
class PlaybackLineTable {
public:
    static constexpr int kLineCount = hosts::kPlaybackLineCount;
    // Line 0 is current from start-up until the user picks another.
    static constexpr int kDefaultLine = 0;

    explicit PlaybackLineTable(const hosts::HostConfig& hosts);

    static bool isLine(int index) { return index >= 0 && index < kLineCount; }
    // Empty outside 0 to 6.
    static QString itemText(int index);
    QString prefix(int index) const;
    // The line's service root ("https://host:port/"), which its health check asks; empty outside 0 to 6.
    QString root(int index) const;

private:
    std::array<QString, kLineCount> prefixes_;
    std::array<QString, kLineCount> roots_;
};

}  // namespace velmora::app
