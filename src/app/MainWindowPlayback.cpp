#include "app/MainWindow.h"

#include <QLineEdit>

#include "app/EpisodeList.h"
#include "app/StatusLine.h"
#include "app/WatchHistory.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerControl.h"
#include "app/web/PlayerPage.h"
#include "app/web/WebText.h"

// The main window's playback: the double-click on an episode and what follows it in the player.

namespace velmora::app {

void MainWindow::onEpisodeDoubleClicked() {
    const int row = episodes_->selectedRow();
    // With no row selected there is nothing to play; opening the bare line prefix would only show the
    // service's error page.
    if (row < 0) {
        return;
    }
    const QString label = episodes_->cellText(row, 0);
    const QString address = episodes_->cellText(row, 1);
    // Reports of the episode playing until now count no more; it is recorded as it stands.
    playerControl().startNewVideo();
    const unsigned play = ++playCount_;
    const bool resumable = history_->available();
    PlayingEpisode episode{.title = searchedTitleGbk_,
                           .episode = qStringToGbk(label),
                           .address = qStringToGbk(address),
                           .line = std::max(0, currentLine())};
    recorder_.begin(episode, resumable);
    playingLabel_ = label;
    player_->setAddress(prefixBox_->text() + address);
    statusLine_->setStatus(status::playing(label, currentLineName()));
    if (history_->available() && history_->recording()) {
        episodes_->setWatched(row, true);
    }
    if (!resumable) {
        return;
    }
    history_->read<std::optional<library::EpisodeRecord>>(
        [title = episode.title, label = episode.episode](library::Library& library) {
            return library.episode(title, label);
        },
        [this, play](std::optional<library::EpisodeRecord> record) {
            if (play != playCount_) {
                return;  // another episode was double-clicked meanwhile
            }
            if (record && !record->finished && record->position > 0) {
                playerControl().seekWhenReady(record->position);
            } else {
                recorder_.settle();
            }
        });
}

PlayerControl& MainWindow::playerControl() {
    PlayerControl& control = static_cast<PlayerPage*>(player_->page())->playerControl();
    if (connectedControl_ != &control) {
        connectedControl_ = &control;
        connect(&control, &PlayerControl::stateReported, this,
                [this](const VideoState& state) { recorder_.report(state); });
        connect(&control, &PlayerControl::resumed, this, [this](double seconds) {
            recorder_.resumeSent();
            statusLine_->setStatus(status::resuming(playingLabel_, seconds));
        });
    }
    return control;
}

}  // namespace velmora::app
