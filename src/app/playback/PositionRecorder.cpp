/*
 * Filters the player's reports down to the position records worth handing to the sink. begin()
 * sets the episode, report() keeps its latest state, and recordNow(), endHere() and end() can
 * write between the regular saves. All writes pass through save(), which drops repeats and
 * anything after forget().
 */
#include "app/playback/PositionRecorder.h"

#include <utility>

#include "app/web/PlayerControl.h"

namespace velmora::app {

PositionRecorder::PositionRecorder(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {
}

void PositionRecorder::begin(PlayingEpisode episode, bool awaitResume) {
    // Must come before the resets, which wipe the old episode's position. forgotten_ is still set
    // at this point, so a cleared episode is not written on its way out.
    recordNow();
    forgotten_ = false;
    episode_ = std::move(episode);
    resume_ = awaitResume ? Resume::Awaiting : Resume::None;
    played_ = false;
    position_ = 0;
    duration_ = 0;
    ended_ = false;
    endedEarly_ = false;
    lastSave_.reset();
    // No real position is -1, so a first save at 0 is not taken for a repeat.
    savedPosition_ = -1;
    savedEnded_ = false;
}

void PositionRecorder::cancelResume() {
    resume_ = Resume::None;
}

void PositionRecorder::resumeSent() {
    if (resume_ == Resume::Awaiting) {
        resume_ = Resume::Seeking;
    }
}

void PositionRecorder::report(const VideoState& state) {
    if (!episode_) {
        return;
    }
    if (resume_ == Resume::Seeking && state.event == QLatin1String("seeked")) {
        resume_ = Resume::None;
    }
    // The "seeked" report itself passes, since resume_ was cleared just above.
    if (resume_ != Resume::None) {
        return;
    }
    position_ = state.position;
    duration_ = state.duration;
    // After endHere() the ending still plays and reports ended as false; endedEarly_ keeps the
    // records ended.
    ended_ = state.ended || endedEarly_;
    if (!state.paused) {
        played_ = true;
    }
    if (!played_) {
        return;
    }
    // At the end, at a pause, and every interval while it plays.
    const bool due = !state.paused && (!lastSave_ || clock_() - *lastSave_ >= kInterval);
    // Tests state.ended, not ended_: after endHere() saves keep to the interval instead of
    // following every report.
    if (state.ended || state.event == QLatin1String("pause") || due) {
        save(ended_);
    }
}

void PositionRecorder::recordNow() {
    if (episode_ && played_ && resume_ == Resume::None) {
        save(ended_);
    }
}

void PositionRecorder::endHere() {
    if (!episode_ || resume_ != Resume::None) {
        return;
    }
    endedEarly_ = true;
    ended_ = true;
    if (played_) {
        save(true);
    }
}

void PositionRecorder::end() {
    recordNow();
    episode_.reset();
}

void PositionRecorder::forget() {
    forgotten_ = true;
}

void PositionRecorder::save(bool ended) {
    if (forgotten_) {
        return;
    }
    // Set even when nothing is written, so an unchanged position also waits a full interval.
    lastSave_ = clock_();
    if (position_ == savedPosition_ && ended == savedEnded_) {
        return;
    }
    savedPosition_ = position_;
    savedEnded_ = ended;
    sink_({.title = episode_->title,
           .episode = episode_->episode,
           .address = episode_->address,
           .line = episode_->line,
           .position = position_,
           .duration = duration_,
           .ended = ended,
           .at = 0});
}

}  // namespace velmora::app
