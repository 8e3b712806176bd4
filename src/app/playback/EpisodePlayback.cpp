#include "app/playback/EpisodePlayback.h"

#include <algorithm>

#include "app/StatusLine.h"
#include "app/WatchHistory.h"
#include "app/playback/EpisodeRows.h"
#include "app/playback/NextEpisodeCountdown.h"
#include "app/playback/PlaybackWatch.h"
#include "app/web/Fullscreen.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPort.h"
#include "app/web/WebText.h"

namespace velmora::app {

EpisodePlayback::EpisodePlayback(HtmlView* player, WatchHistory& history, EpisodeRows& rows,
                                 PlaybackLineTable lines, QObject* parent)
    : QObject(parent),
      player_(player),
      history_(history),
      rows_(rows),
      lines_(std::move(lines)),
      recorder_([this](library::PositionUpdate update) { saveRecord(std::move(update)); }),
      countdown_(new NextEpisodeCountdown(this)),
      watch_(new PlaybackWatch(player)) {
    connect(countdown_, &NextEpisodeCountdown::ticked, this,
            [this](int row, int seconds) { emit status(status::countdown(rows_.label(row), seconds)); });
    connect(countdown_, &NextEpisodeCountdown::due, this, [this](int row) {
        if (row < rows_.rowCount()) {
            rows_.select(row);
            // The line that played the episode before, which fail-over may have moved off the chosen
            // one: the next episode goes on there rather than trying the dead lines again.
            playOnLine(row, attempt_.episode.line);
        }
    });
    connect(watch_, &PlaybackWatch::failed, this, &EpisodePlayback::onAttemptFailed);
    // A cleared history has no record of what plays: its next record counts as the first again.
    connect(&history_, &WatchHistory::cleared, this, [this] { lastRecorded_ = {}; });
}

EpisodePlayback::~EpisodePlayback() = default;

void EpisodePlayback::attachPage(PlayerPort& page) {
    PlayerControl& control = page.playerControl();
    attachedControl_ = &control;
    connect(&control, &PlayerControl::stateReported, this, &EpisodePlayback::onVideoReported);
    connect(&control, &PlayerControl::resumed, this, &EpisodePlayback::onResumed);
}

PlayerPort& EpisodePlayback::page() const {
    return *player_->player();
}

PlayerControl& EpisodePlayback::control() const {
    return page().playerControl();
}

bool EpisodePlayback::typing() const {
    return attachedControl_ != nullptr && attachedControl_->editing();
}

void EpisodePlayback::chooseLine(int line) {
    if (!PlaybackLineTable::isLine(line) || line == chosenLine_) {
        return;
    }
    // A line change ends what plays on the old line as far as the history is concerned.
    recorder_.recordNow();
    chosenLine_ = line;
}

void EpisodePlayback::setLines(PlaybackLineTable lines) {
    if (lines.prefix(chosenLine_) != lines_.prefix(chosenLine_)) {
        recorder_.recordNow();
    }
    lines_ = std::move(lines);
}

void EpisodePlayback::applySettings(const settings::Settings& settings) {
    nextEpisode_ = settings.nextEpisode;
    countdownSeconds_ = settings.nextEpisodeCountdown;
}

bool EpisodePlayback::fromCurrentSearch() const {
    return attempt_.search == rows_.search();
}

void EpisodePlayback::saveRecord(library::PositionUpdate update) {
    if (!history_.recording()) {
        return;
    }
    std::pair<Text, Text> episode{update.title, update.episode};
    update.portal = attempt_.portal;
    history_.save(std::move(update));
    // The first record of an episode may put its title first in the recent titles.
    if (episode != lastRecorded_) {
        lastRecorded_ = std::move(episode);
        emit episodeRecorded();
    }
}

void EpisodePlayback::playRow(int row) {
    playOnLine(row, chosenLine_);
}

void EpisodePlayback::playOnLine(int row, int line) {
    countdown_->cancel();
    const QString label = rows_.label(row);
    const QString address = rows_.address(row);
    // Reports of the episode playing until now count no more; it is recorded as it stands.
    control().startNewVideo();
    const std::uint64_t number = ++attemptNumber_;
    const bool resumable = history_.available();
    attempt_ = Attempt{};
    attempt_.row = row;
    attempt_.label = label;
    attempt_.address = address;
    attempt_.episode = PlayingEpisode{.title = rows_.title(),
                                      .episode = qStringToGbk(label),
                                      .address = qStringToGbk(address),
                                      .line = line};
    attempt_.firstLine = line;
    attempt_.portal = rows_.portal();
    attempt_.search = rows_.search();
    attempt_.startPending = resumable;
    awaited_ = AwaitedReport::Nothing;
    recorder_.begin(attempt_.episode, resumable);
    player_->setAddress(lines_.prefix(line) + address);
    watch_->watch();
    emit status(status::playing(label, PlaybackLineTable::itemText(line)));
    emit rowStarted(row);
    if (!resumable) {
        return;
    }
    // Where it starts: after the title's opening when that was marked, else where it was left.
    struct Start {
        std::optional<library::EpisodeRecord> record;
        library::TitleMarks marks;
    };
    history_.read<Start>(
        [title = attempt_.episode.title, label = attempt_.episode.episode](library::Library& library) {
            return Start{library.episode(title, label), library.marks(title)};
        },
        [this, number](const Start& start) {
            if (number != attemptNumber_) {
                return;  // another episode was started meanwhile
            }
            attempt_.startPending = false;
            attempt_.endingStart = start.marks.endingStart;
            const std::optional<library::EpisodeRecord>& record = start.record;
            const double left = record && !record->finished && record->position > 0 ? record->position : 0;
            const std::optional<double> opening = start.marks.openingEnd;
            if (opening && *opening > left) {
                applyStart(*opening, true);
            } else if (left > 0) {
                applyStart(left, false);
            } else {
                recorder_.cancelResume();
            }
        });
}

void EpisodePlayback::applyStart(double seconds, bool skipsOpening) {
    attempt_.startAt = seconds;
    attempt_.skipsOpening = skipsOpening;
    control().seekWhenReady(seconds);
}

void EpisodePlayback::onResumed(double seconds) {
    recorder_.resumeSent();
    emit status(attempt_.skipsOpening ? status::openingSkipped() : status::resuming(attempt_.label, seconds));
}

void EpisodePlayback::onAttemptFailed() {
    const int failed = attempt_.episode.line;
    const int next = (failed + 1) % PlaybackLineTable::kLineCount;
    // Once the user searched on, the status line tells about the search; the episode still goes on.
    const bool tell = fromCurrentSearch();
    if (next == attempt_.firstLine) {
        if (tell) {
            emit status(status::allLinesFailed(attempt_.label));
        }
        return;
    }
    if (tell) {
        emit status(
            status::lineFailed(PlaybackLineTable::itemText(failed), PlaybackLineTable::itemText(next)));
    }
    PlayerControl& player = control();
    player.startNewVideo();
    // The history records the line that plays.
    attempt_.episode.line = next;
    recorder_.begin(attempt_.episode, attempt_.startPending || attempt_.startAt >= 0);
    // The same play on another line: a history cleared meanwhile stays clear of it.
    if (attempt_.forgotten) {
        recorder_.forget();
    }
    player_->setAddress(lines_.prefix(next) + attempt_.address);
    watch_->watch();
    if (attempt_.startAt >= 0) {
        player.seekWhenReady(attempt_.startAt);
    }
}

void EpisodePlayback::onVideoReported(const VideoState& state) {
    recorder_.report(state);
    // Played again after its end (or the ending mark): its next end is an end again for the history;
    // what follows an end starts only once an episode (onEpisodeOver).
    if (state.event == QLatin1String("play") && !state.ended) {
        attempt_.over = false;
    }
    if (state.readyState >= 1) {
        watch_->videoPlayable();
    }
    if (state.ended) {
        onEpisodeOver();
    } else if (attempt_.endingStart && state.duration > *attempt_.endingStart &&
               state.position >= *attempt_.endingStart && !state.paused && !attempt_.over) {
        // Watched, as far as the history goes: the next double-click on it starts it afresh.
        recorder_.endHere();
        onEpisodeOver();
    }
    tellKeyFeedback(state);
}

void EpisodePlayback::tellKeyFeedback(const VideoState& state) {
    switch (awaited_) {
        case AwaitedReport::Seek:
            if (state.event != QLatin1String("seeked")) {
                return;
            }
            emit status(status::jumped(state.position));
            break;
        case AwaitedReport::Rate:
            if (state.event != QLatin1String("ratechange")) {
                return;
            }
            emit status(status::rate(state.rate));
            break;
        case AwaitedReport::Volume:
            if (state.event != QLatin1String("volumechange")) {
                return;
            }
            emit status(status::volume(state.volume));
            break;
        case AwaitedReport::Pause:
            if (state.event != QLatin1String("pause") && state.event != QLatin1String("play")) {
                return;
            }
            emit status(state.paused ? status::paused() : status::playingAgain());
            break;
        case AwaitedReport::Nothing:
            return;
    }
    awaited_ = AwaitedReport::Nothing;
}

void EpisodePlayback::onEpisodeOver() {
    if (attempt_.over || attempt_.row < 0) {
        return;
    }
    attempt_.over = true;
    // Rows of another search are another title's.
    if (!nextEpisode_ || !fromCurrentSearch() || attempt_.followUpStarted) {
        return;
    }
    attempt_.followUpStarted = true;
    const int next = attempt_.row + 1;
    if (next >= rows_.rowCount()) {
        emit status(status::lastEpisode());
        return;
    }
    countdown_->start(next, countdownSeconds_);
}

void EpisodePlayback::cancelCountdown() {
    if (countdown_->cancel()) {
        emit status(status::countdownCancelled());
    }
}

void EpisodePlayback::forgetTitle(const Text& title) {
    if (playing() && attempt_.episode.title == title) {
        forgetAll();
    }
}

void EpisodePlayback::forgetAll() {
    attempt_.forgotten = true;
    recorder_.forget();
}

void EpisodePlayback::searchStarted() {
    recorder_.recordNow();
    countdown_->cancel();
}

void EpisodePlayback::playNeighbour(int step) {
    // The row selected counts only when nothing of this search plays.
    const int from = attempt_.row >= 0 && fromCurrentSearch() ? attempt_.row : rows_.selectedRow();
    const int row = from + step;
    if (row >= rows_.rowCount()) {
        emit status(status::lastEpisode());
        return;
    }
    if (row < 0) {
        emit status(status::firstEpisode());
        return;
    }
    rows_.select(row);
    playRow(row);
}

void EpisodePlayback::run(PlayerKey key) {
    if (key == PlayerKey::None) {
        return;
    }
    const settings::KeyCommandRow& command = settings::keyCommandRow(key);
    using settings::KeyAction;
    switch (command.action) {
        case KeyAction::PlayNeighbour:
            playNeighbour(static_cast<int>(command.amount));
            return;
        case KeyAction::MarkOpeningEnd:
        case KeyAction::MarkEndingStart:
        case KeyAction::ClearMarks:
            markPosition(command.action);
            return;
        case KeyAction::Fullscreen:
            // Entering is the page's own (it receives F); leaving is ours, the page may not see the key.
            if (page().fullscreen().isFullscreen()) {
                page().fullscreen().leave();
                return;
            }
            break;
        case KeyAction::Stop:
            stop();
            return;
        default:
            break;
    }
    PlayerControl& player = control();
    if (!player.hasVideo()) {
        if (!attempt_.noVideoTold) {
            attempt_.noVideoTold = true;
            emit status(status::noVideo());
        }
        return;
    }
    switch (command.action) {
        case KeyAction::PlayPause:
            awaited_ = AwaitedReport::Pause;
            player.togglePause();
            break;
        case KeyAction::SeekBy:
            awaited_ = AwaitedReport::Seek;
            player.seekBy(command.amount);
            break;
        case KeyAction::StepVolume:
            awaited_ = AwaitedReport::Volume;
            player.stepVolume(command.amount);
            break;
        case KeyAction::StepRate:
            awaited_ = AwaitedReport::Rate;
            player.stepRate(command.amount);
            break;
        case KeyAction::SetRate:
            awaited_ = AwaitedReport::Rate;
            player.setRate(command.amount);
            break;
        default:
            break;
    }
}

void EpisodePlayback::markPosition(settings::KeyAction mark) {
    if (attempt_.row < 0) {
        emit status(status::noVideo());
        return;
    }
    if (!history_.available()) {
        emit status(status::marksUnavailable());
        return;
    }
    if (mark == settings::KeyAction::ClearMarks) {
        history_.clearMarks(attempt_.episode.title);
        emit status(status::marksCleared());
        return;
    }
    const PlayerControl& player = control();
    if (!player.hasVideo()) {
        emit status(status::noVideo());
        return;
    }
    // For the title's later episodes; the one playing goes on as it started.
    const double position = player.state().position;
    if (mark == settings::KeyAction::MarkOpeningEnd) {
        history_.setOpeningEnd(attempt_.episode.title, position);
        emit status(status::openingMarked(position));
    } else {
        history_.setEndingStart(attempt_.episode.title, position);
        emit status(status::endingMarked(position));
    }
}

void EpisodePlayback::stop() {
    if (!playing()) {
        return;
    }
    shutDown();
    // A late answer or report about the stopped episode changes nothing from here on.
    ++attemptNumber_;
    attempt_ = Attempt{};
    awaited_ = AwaitedReport::Nothing;
    // Not a web address: the view replaces its document by a blank one without a request.
    player_->setAddress(QString());
    emit stopped();
}

void EpisodePlayback::shutDown() {
    countdown_->cancel();
    if (watch_ != nullptr) {
        watch_->stop();
    }
    recorder_.end();
}

}  // namespace velmora::app
