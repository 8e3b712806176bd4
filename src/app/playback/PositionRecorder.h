#pragma once

// Turns the player's reports into the watch library's position records for the episode playing: every
// few seconds while it plays, at a pause and at its end, and whenever the window asks (the next
// double-click, a search, a line change, the close). Nothing is recorded for an episode that has not
// played, nor while it stays paused, nor once its history was cleared. Runs on the UI thread; the sink
// only queues the write.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "library/Records.h"

namespace velmora::app {

struct VideoState;

struct PlayingEpisode {
    std::string title;    // GBK, as searched
    std::string episode;  // GBK, the row's label
    std::string address;  // GBK, the row's address
    int line = 0;
};

class PositionRecorder {
public:
    using Sink = std::function<void(library::PositionUpdate)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The reported position can be a quarter second old when it is saved (reports come with the
    // video's time updates): saving every 4.5 s keeps what a kill loses under 5 s.
    static constexpr std::chrono::milliseconds kInterval{4500};

    explicit PositionRecorder(Sink sink, Clock clock = std::chrono::steady_clock::now);

    // Records the episode playing so far, then follows this one. With awaitResume nothing is recorded
    // until cancelResume() or a seek report after resumeSent(): the video starts at 0 before it is sent to
    // the saved position, which must not be overwritten meanwhile.
    void begin(PlayingEpisode episode, bool awaitResume);
    // No resume will come (nothing saved to go back to): recording starts with the next report.
    void cancelResume();
    // The resume seek has been sent; recording starts with the video's report of the seek.
    void resumeSent();
    void report(const VideoState& state);
    // Records the latest position now, if the episode has played and it changed since the last record.
    void recordNow();
    // The episode is over before the video's own end (the title's ending mark): recorded as ended from
    // here on, wherever the ending still plays.
    void endHere();
    // Stops following the episode (recorded first).
    void end();
    // The history of the episode followed has been cleared: nothing more of it is recorded, not even
    // by recordNow() or end(), until begin() follows the next play.
    void forget();

    bool following() const { return episode_.has_value(); }

private:
    enum class Resume { None, Awaiting, Seeking };

    void save(bool ended);

    Sink sink_;
    Clock clock_;
    std::optional<PlayingEpisode> episode_;
    Resume resume_ = Resume::None;
    bool played_ = false;
    double position_ = 0;
    double duration_ = 0;
    bool ended_ = false;
    bool endedEarly_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastSave_;
    double savedPosition_ = -1;
    bool savedEnded_ = false;
    bool forgotten_ = false;
};

}  // namespace velmora::app
