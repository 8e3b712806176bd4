#pragma once

// What the watch library keeps, keyed by title and episode label (addresses differ per line and change).

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::library {

// The portal of records kept before there were several, and of the built-in portal's titles.
inline constexpr const char* kBuiltinPortal = "builtin";

struct EpisodeRecord {
    std::string title;      // the searched title, bytes as the program holds them (GBK), stored exactly
    std::string episode;    // the row's label (column 0), bytes as scraped
    std::string address;    // the row's address (column 1)
    int line = 0;           // the playback line it played on, 0..6
    double position = 0;    // seconds
    double duration = 0;    // seconds, 0 when unknown
    bool finished = false;  // it ended, or stopped in its last 5 %
    std::int64_t firstWatched = 0;  // Unix seconds, UTC
    std::int64_t lastWatched = 0;
    std::string portal = kBuiltinPortal;  // the id of the portal the title came from
};

struct TitleRecord {
    std::string title;
    std::string lastEpisode;
    std::int64_t lastWatched = 0;
    std::string portal = kBuiltinPortal;
};

// A title's marks, in seconds from the start of each of its episodes: where the opening ends and where
// the ending starts. Unset until the user marks them.
struct TitleMarks {
    std::optional<double> openingEnd;
    std::optional<double> endingStart;
};

// One report of the player's position. `at` is Unix seconds, UTC; 0 means "now" when it is written.
struct PositionUpdate {
    std::string title, episode, address;
    int line = 0;
    double position = 0, duration = 0;
    bool ended = false;
    std::int64_t at = 0;
    std::string portal = kBuiltinPortal;
};

// A followed title. seenCount: the episodes the portal listed when the user last opened the title
// (kUnknownCount for a title followed without a look, e.g. from velmora-cli: its first check sets it);
// listedCount: what it listed at the last look (a check, or that opening). More listed than seen is new.
struct FollowRecord {
    std::string title;
    int seenCount = 0;
    int listedCount = 0;
    std::int64_t followedAt = 0;  // Unix seconds, UTC
    std::int64_t checkedAt = 0;   // 0: not checked yet
    std::string portal = kBuiltinPortal;
    bool hasNew() const { return seenCount >= 0 && listedCount > seenCount; }
};

inline constexpr int kUnknownCount = -1;
// More episodes than any portal lists for one title: a count past it is refused, not stored.
inline constexpr int kMaxEpisodeCount = 100000;

inline constexpr int kLineCount = 7;

// No episode is longer: a position or duration beyond it (a page's MediaSource can claim 1e308 s) is
// refused, as is one that is not finite. (A negative one is taken as 0 where it is kept.)
inline constexpr double kLongestEpisodeSeconds = 48.0 * 3600;
bool isSaneSeconds(double seconds);

// Ended, or stopped in the last 5 % of a known duration.
bool isFinished(double position, double duration, bool ended);

}  // namespace velmora::library
