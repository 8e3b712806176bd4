#pragma once

// The watch library: one SQLite file per user, opened through openLibrary. Every write is one
// transaction and the connection waits for a busy file, so two programs (or velmora-cli while the
// program runs) never lose or corrupt a record. Failures are logged (LogArea::Library, with the file)
// and returned as false / empty values; no exception leaves this class.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/Records.h"

namespace SQLite {
class Database;
}

namespace velmora::library {

class Library {  // one connection; not shared between threads
public:
    Library(std::unique_ptr<SQLite::Database> database, std::filesystem::path file);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Upsert by (title, episode); sets finished; makes the episode its title's last one. A position or
    // duration that is not sane (isSaneSeconds) is refused: false, nothing written.
    bool save(const PositionUpdate& update);
    std::optional<EpisodeRecord> episode(std::string_view title, std::string_view episode) const;
    std::vector<EpisodeRecord> history(std::size_t limit = SIZE_MAX) const;  // most recent first
    std::vector<TitleRecord> recentTitles(std::size_t limit = 50) const;     // most recent first
    std::vector<std::string> watchedEpisodes(std::string_view title) const;  // labels with a record
    std::vector<EpisodeRecord> titleEpisodes(std::string_view title) const;  // its records, by label
    // Remove everything the library knows (about the title): episodes, its entry in titles, its marks.
    bool clearAll();
    bool clearTitle(std::string_view title);

    // The title's marks; none set: both empty. A set refuses negative or non-finite seconds (false,
    // nothing written) and keeps the other mark.
    TitleMarks marks(std::string_view title) const;
    bool setOpeningEnd(std::string_view title, double seconds);
    bool setEndingStart(std::string_view title, double seconds);
    bool clearMarks(std::string_view title);

    // The home view's 继续观看: each title's last episode, most recent first, without the titles whose
    // card was removed (hideFromHome) and not watched since.
    std::vector<EpisodeRecord> continueWatching(std::size_t limit = 50) const;
    bool hideFromHome(std::string_view title);

    // Followed titles, most recently followed first. follow keeps an existing follow as it is and takes
    // kUnknownCount as the seen count of a title not looked at; other counts
    // outside 0..kMaxEpisodeCount are refused (false, nothing written). setSeenCount (the user opened
    // the title and the portal listed count) and setListedCount (a check's answer; it also sets an
    // unknown seen count, the first look being the baseline) change only a
    // followed title and return false for any other.
    // portal: the id of the portal the title is followed on.
    bool follow(std::string_view title, int seenCount, std::int64_t at = 0,
                const std::string& portal = kBuiltinPortal);
    bool unfollow(std::string_view title);
    std::optional<FollowRecord> followed(std::string_view title) const;
    std::vector<FollowRecord> follows(std::size_t limit = SIZE_MAX) const;
    bool setSeenCount(std::string_view title, int count);
    bool setListedCount(std::string_view title, int count, std::int64_t at = 0);

    const std::filesystem::path& file() const { return file_; }

    // Why the latest call failed (SQLite's words), empty after one that succeeded. A call that fails
    // returns what an empty library would; this tells the two apart.
    const std::string& lastFailure() const { return lastFailure_; }
    // The latest call found the file damaged (SQLite's "malformed"): no later call will do better.
    bool damaged() const { return damaged_; }

    // From now on a locked file fails at once instead of waiting its turn (up to 5 s a call): the
    // program is closing. Any thread.
    void stopWaiting() { stopWaiting_ = true; }

private:
    template <typename Result, typename Body>
    Result guarded(const char* what, Result fallback, Body&& body) const;
    bool refuse(const std::string& why) const;
    bool setMark(const char* what, const char* upsert, std::string_view title, double seconds);
    static int onBusy(void* self, int attempts);

    std::unique_ptr<SQLite::Database> db_;
    std::filesystem::path file_;
    mutable std::string lastFailure_;
    mutable bool damaged_ = false;
    std::atomic<bool> stopWaiting_ = false;
    std::chrono::steady_clock::time_point busySince_;
};

}  // namespace velmora::library
