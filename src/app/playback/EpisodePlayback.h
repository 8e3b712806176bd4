#pragma once

// What plays in the player and what follows from it: the episode's attempt on a line and the lines
// tried after it (fail-over), where it starts (a saved position or the end of the title's opening),
// its end or the title's ending mark and the countdown to the next episode, the player keys' commands
// and the feedback each one waits for, and the position records that go to the watch history. No
// widget of its own: it is handed the player view, the watch history, the episode list (EpisodeRows)
// and the line table, and tells the status line what to say through status().

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>

#include "app/PlaybackLineTable.h"
#include "app/playback/PlayerKeys.h"
#include "app/playback/PositionRecorder.h"
#include "settings/Settings.h"

namespace velmora::app {

class EpisodeRows;
class HtmlView;
class NextEpisodeCountdown;
class PlaybackWatch;
class PlayerControl;
class PlayerPort;
struct VideoState;
class WatchHistory;

class EpisodePlayback : public QObject {
    Q_OBJECT

public:
    // player, history and rows must outlive this object (the main window owns all of them).
    EpisodePlayback(HtmlView* player, WatchHistory& history, EpisodeRows& rows, PlaybackLineTable lines,
                    QObject* parent = nullptr);
    ~EpisodePlayback() override;
    EpisodePlayback(const EpisodePlayback&) = delete;
    EpisodePlayback& operator=(const EpisodePlayback&) = delete;

    // Follows the video reports of the player view's page (the window calls this once the view made it).
    void attachPage(PlayerPort& page);

    // The line the user chose in the line window (0 to 6); a double-click starts there. What plays on
    // the old line is recorded as it stands.
    void chooseLine(int line);
    int chosenLine() const { return chosenLine_; }
    // The hosts changed: the lines' prefixes from the next attempt on.
    void setLines(PlaybackLineTable lines);
    const PlaybackLineTable& lines() const { return lines_; }

    // The values playback reads: the next episode's switch and countdown.
    void applySettings(const settings::Settings& settings);

    // Plays row on the chosen line, as a double-click does. (The next episode by itself starts on the
    // line that played the one before.)
    void playRow(int row);
    // A player key's command, as the key table (settings/KeyTable.h) says it is carried out.
    void run(PlayerKey key);
    // The user held the next episode back (Esc, a press in the list): said on the status line when a
    // countdown was running.
    void cancelCountdown();
    // A search begins: what plays is recorded as it stands and the next episode does not follow.
    void searchStarted();
    // The user clears the history of title (GBK), or all of it: what plays of it is recorded no more
    // until an episode is played again (not a fail-over). Called before the clear is queued, so that no
    // record queued after the clear brings the title back.
    void forgetTitle(const Text& title);
    void forgetAll();
    // The page has a field focused, where keys are the page's.
    bool typing() const;

    // The user stops: what plays is recorded as it stands, the countdown and the watch end and the
    // player is emptied; stopped() follows. Nothing happens while nothing plays.
    void stop();
    // An episode has been started and not stopped.
    bool playing() const { return attempt_.row >= 0; }

    // Stops the countdown and the watch and records what plays; repeatable. The window calls it at its
    // close, before its controls go.
    void shutDown();

signals:
    // A text for the status line.
    void status(const QString& text);
    // Row started playing (a double-click, a key or the next episode by itself).
    void rowStarted(int row);
    // The first record of an episode went to the history: the recent titles may have changed.
    void episodeRecorded();
    // The user stopped the episode: nothing plays.
    void stopped();

private:
    // The episode playing and how far its lines have been tried: the chosen line first, then each
    // further line once, while the chosen line stays the user's.
    struct Attempt {
        int row = -1;
        QString label;
        QString address;
        PlayingEpisode episode;  // GBK, as searched and listed; its line is the one tried now
        int firstLine = 0;
        std::uint64_t search = 0;  // the search whose rows it came from
        std::string portal = library::kBuiltinPortal;
        // Where the video is sent once it can play (a saved position or the end of the opening): -1 for
        // nowhere, and whether that is still being read from the library.
        double startAt = -1;
        bool startPending = false;
        bool skipsOpening = false;
        std::optional<double> endingStart;
        bool over = false;  // moved on (or stopped) at its end
        // What follows its end (the countdown, or 已是最后一集) was started: once an episode, however often
        // a page plays it to its end again.
        bool followUpStarted = false;
        bool noVideoTold = false;  // the keys found no video, and the status line said so
        bool forgotten = false;    // its history was cleared while it played
    };
    // The report a key's feedback waits for: told on the status line when it comes, nothing else is.
    enum class AwaitedReport { Nothing, Seek, Rate, Volume, Pause };

    PlayerPort& page() const;
    PlayerControl& control() const;
    bool fromCurrentSearch() const;
    void saveRecord(library::PositionUpdate update);
    void onVideoReported(const VideoState& state);
    void onResumed(double seconds);
    void tellKeyFeedback(const VideoState& state);
    // Plays row, trying line first.
    void playOnLine(int row, int line);
    void onAttemptFailed();
    // The episode is over (its end, or the title's ending mark): the next one follows, when it may.
    void onEpisodeOver();
    void playNeighbour(int step);
    void applyStart(double seconds, bool skipsOpening);
    void markPosition(settings::KeyAction mark);

    HtmlView* player_;
    WatchHistory& history_;
    EpisodeRows& rows_;
    PlaybackLineTable lines_;
    int chosenLine_ = PlaybackLineTable::kDefaultLine;
    bool nextEpisode_ = true;
    int countdownSeconds_ = 5;
    PositionRecorder recorder_;
    NextEpisodeCountdown* countdown_;
    // The view owns it (it watches the view's loads) and may go first at the window's destruction.
    QPointer<PlaybackWatch> watch_;
    // The control of the page the view made last; nullptr before its first page.
    QPointer<PlayerControl> attachedControl_;
    Attempt attempt_;
    AwaitedReport awaited_ = AwaitedReport::Nothing;
    // Raised by each attempt that starts: a late library answer about an earlier one changes nothing.
    std::uint64_t attemptNumber_ = 0;
    // The title and episode of the last record that went to the history (GBK).
    std::pair<Text, Text> lastRecorded_;
};

}  // namespace velmora::app
