#include <QLineEdit>

#include "app/EpisodeList.h"
#include "app/MainWindow.h"
#include "app/NextEpisodeCountdown.h"
#include "app/StatusLine.h"
#include "app/WatchHistory.h"
#include "app/web/FullscreenController.h"
#include "app/web/HtmlView.h"
#include "app/web/PlaybackWatch.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "app/web/WebText.h"

// The main window's playback: the double-click on an episode and what follows it in the player (the
// lines tried in turn, the keys, the next episode).

namespace velmora::app {

namespace {

// A rate or volume step of the keys.
constexpr double kRateStep = 0.25;
constexpr double kVolumeStep = 0.1;

}  // namespace

void MainWindow::onEpisodeDoubleClicked() {
    const int row = episodes_->selectedRow();
    // With no row selected there is nothing to play; opening the bare line prefix would only show the
    // service's error page.
    if (row < 0) {
        return;
    }
    playRow(row);
    // The keys act on what plays from now on.
    player_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::playRow(int row) {
    countdown_->cancel();
    const QString label = episodes_->cellText(row, 0);
    const QString address = episodes_->cellText(row, 1);
    // Reports of the episode playing until now count no more; it is recorded as it stands.
    playerControl().startNewVideo();
    const unsigned play = ++playCount_;
    const bool resumable = history_->available();
    const int line = std::max(0, currentLine());
    attempt_ = Attempt{};
    attempt_.row = row;
    attempt_.label = label;
    attempt_.address = address;
    attempt_.episode = PlayingEpisode{.title = searchedTitleGbk_,
                                      .episode = qStringToGbk(label),
                                      .address = qStringToGbk(address),
                                      .line = line};
    attempt_.firstLine = line;
    attempt_.search = session_.currentSearch();
    attempt_.startPending = resumable;
    keyWaits_ = KeyWaits::Nothing;
    recorder_.begin(attempt_.episode, resumable);
    playingLabel_ = label;
    player_->setAddress(prefixBox_->text() + address);
    watch_->watch();
    statusLine_->setStatus(status::playing(label, currentLineName()));
    if (history_->available() && history_->recording()) {
        episodes_->setWatched(row, true);
    }
    if (!resumable) {
        return;
    }
    // Where it starts: after the title's opening when that was marked, else where it was left.
    struct Start {
        std::optional<library::EpisodeRecord> record;
        library::TitleMarks marks;
    };
    history_->read<Start>(
        [title = attempt_.episode.title, label = attempt_.episode.episode](library::Library& library) {
            return Start{library.episode(title, label), library.marks(title)};
        },
        [this, play](const Start& start) {
            if (play != playCount_) {
                return;  // another episode was double-clicked meanwhile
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
                recorder_.settle();
            }
        });
}

void MainWindow::applyStart(double seconds, bool skipsOpening) {
    attempt_.startAt = seconds;
    attempt_.skipsOpening = skipsOpening;
    playerControl().seekWhenReady(seconds);
}

void MainWindow::onAttemptFailed() {
    const int failed = attempt_.episode.line;
    const int next = (failed + 1) % PlaybackLineTable::kLineCount;
    // Once the user searched on, the status line tells about the search; the episode still goes on.
    const bool tell = attempt_.search == session_.currentSearch();
    if (next == attempt_.firstLine) {
        if (tell) {
            statusLine_->setStatus(status::allLinesFailed(attempt_.label));
        }
        return;
    }
    if (tell) {
        statusLine_->setStatus(
            status::lineFailed(PlaybackLineTable::itemText(failed), PlaybackLineTable::itemText(next)));
    }
    PlayerControl& control = playerControl();
    control.startNewVideo();
    // The history records the line that plays.
    attempt_.episode.line = next;
    recorder_.begin(attempt_.episode, attempt_.startPending || attempt_.startAt >= 0);
    player_->setAddress(lines_.prefix(next) + attempt_.address);
    watch_->watch();
    if (attempt_.startAt >= 0) {
        control.seekWhenReady(attempt_.startAt);
    }
}

void MainWindow::onVideoReported(const VideoState& state) {
    recorder_.report(state);
    // Played again after its end (or the ending mark): its next end moves on again.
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
    // What a key asked for, told once its report is in.
    const KeyWaits waits = keyWaits_;
    if (waits == KeyWaits::Seek && state.event == QLatin1String("seeked")) {
        statusLine_->setStatus(status::jumped(state.position));
    } else if (waits == KeyWaits::Rate && state.event == QLatin1String("ratechange")) {
        statusLine_->setStatus(status::rate(state.rate));
    } else if (waits == KeyWaits::Volume && state.event == QLatin1String("volumechange")) {
        statusLine_->setStatus(status::volume(state.volume));
    } else if (waits == KeyWaits::Pause &&
               (state.event == QLatin1String("pause") || state.event == QLatin1String("play"))) {
        statusLine_->setStatus(state.paused ? status::paused() : status::playingAgain());
    } else {
        return;
    }
    keyWaits_ = KeyWaits::Nothing;
}

void MainWindow::onEpisodeOver() {
    if (attempt_.over || attempt_.row < 0) {
        return;
    }
    attempt_.over = true;
    // Rows of another search are another title's.
    if (!settings().nextEpisode || attempt_.search != session_.currentSearch()) {
        return;
    }
    const int next = attempt_.row + 1;
    if (next >= episodes_->rowCount()) {
        statusLine_->setStatus(status::lastEpisode());
        return;
    }
    countdown_->start(next, settings().nextEpisodeCountdown);
}

void MainWindow::playNeighbour(int step) {
    const int from = attempt_.row >= 0 && attempt_.search == session_.currentSearch()
                         ? attempt_.row
                         : episodes_->selectedRow();
    const int row = from + step;
    if (row >= episodes_->rowCount()) {
        statusLine_->setStatus(status::lastEpisode());
        return;
    }
    if (row < 0) {
        statusLine_->setStatus(status::firstEpisode());
        return;
    }
    episodes_->selectRow(row);
    playRow(row);
}

void MainWindow::onPlayerKey(PlayerKey key) {
    PlayerControl& control = playerControl();
    switch (key) {
        case PlayerKey::NextEpisode:
            playNeighbour(1);
            return;
        case PlayerKey::PreviousEpisode:
            playNeighbour(-1);
            return;
        case PlayerKey::MarkOpeningEnd:
        case PlayerKey::MarkEndingStart:
        case PlayerKey::ClearMarks:
            markPosition(key);
            return;
        default:
            break;
    }
    if (key == PlayerKey::Fullscreen && fullscreenWindow_ != nullptr) {
        static_cast<PlayerPage*>(player_->page())->fullscreen().leave();
        return;
    }
    if (!control.hasVideo()) {
        if (!attempt_.noVideoTold) {
            attempt_.noVideoTold = true;
            statusLine_->setStatus(status::noVideo());
        }
        return;
    }
    switch (key) {
        case PlayerKey::PlayPause:
            keyWaits_ = KeyWaits::Pause;
            control.togglePause();
            break;
        case PlayerKey::Back:
        case PlayerKey::Forward:
        case PlayerKey::BackOpening:
        case PlayerKey::ForwardOpening:
            keyWaits_ = KeyWaits::Seek;
            control.seekBy(seekSecondsOf(key));
            break;
        case PlayerKey::VolumeUp:
        case PlayerKey::VolumeDown:
            keyWaits_ = KeyWaits::Volume;
            control.stepVolume(key == PlayerKey::VolumeUp ? kVolumeStep : -kVolumeStep);
            break;
        case PlayerKey::Slower:
        case PlayerKey::Faster:
            keyWaits_ = KeyWaits::Rate;
            control.stepRate(key == PlayerKey::Faster ? kRateStep : -kRateStep);
            break;
        case PlayerKey::NormalSpeed:
            keyWaits_ = KeyWaits::Rate;
            control.setRate(1);
            break;
        default:
            // Fullscreen: the page takes F itself (see PlayerKeys).
            break;
    }
}

void MainWindow::markPosition(PlayerKey key) {
    if (attempt_.row < 0) {
        statusLine_->setStatus(status::noVideo());
        return;
    }
    if (!history_->available()) {
        statusLine_->setStatus(status::marksUnavailable());
        return;
    }
    if (key == PlayerKey::ClearMarks) {
        history_->clearMarks(attempt_.episode.title);
        statusLine_->setStatus(status::marksCleared());
        return;
    }
    const PlayerControl& control = playerControl();
    if (!control.hasVideo()) {
        statusLine_->setStatus(status::noVideo());
        return;
    }
    // For the title's later episodes; the one playing goes on as it started.
    const double position = control.state().position;
    if (key == PlayerKey::MarkOpeningEnd) {
        history_->setOpeningEnd(attempt_.episode.title, position);
        statusLine_->setStatus(status::openingMarked(position));
    } else {
        history_->setEndingStart(attempt_.episode.title, position);
        statusLine_->setStatus(status::endingMarked(position));
    }
}

PlayerControl& MainWindow::playerControl() {
    PlayerControl& control = static_cast<PlayerPage*>(player_->page())->playerControl();
    if (connectedControl_ != &control) {
        connectedControl_ = &control;
        connect(&control, &PlayerControl::stateReported, this, &MainWindow::onVideoReported);
        connect(&control, &PlayerControl::resumed, this, [this](double seconds) {
            recorder_.resumeSent();
            statusLine_->setStatus(attempt_.skipsOpening ? status::openingSkipped()
                                                         : status::resuming(playingLabel_, seconds));
        });
    }
    return control;
}

}  // namespace velmora::app
