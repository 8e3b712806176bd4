/*
 * Turns a one-second timer into ticks and a final due(): start(7, 3) emits ticked() with 3, 2 and
 * 1, then due(7) three seconds after the start.
 */
#include "app/playback/NextEpisodeCountdown.h"

#include <algorithm>

namespace velmora::app {

NextEpisodeCountdown::NextEpisodeCountdown(QObject* parent) : QObject(parent) {
    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &NextEpisodeCountdown::onTick);
}

void NextEpisodeCountdown::start(int row, int seconds) {
    row_ = row;
    left_ = std::max(0, seconds);
    if (left_ > 0) {
        emit ticked(row_, left_);
    }
    timer_.start(left_ > 0 ? 1000 : 0);
}

bool NextEpisodeCountdown::cancel() {
    const bool wasRunning = running();
    timer_.stop();
    row_ = -1;
    return wasRunning;
}

void NextEpisodeCountdown::onTick() {
    if (--left_ > 0) {
        emit ticked(row_, left_);
        return;
    }
    // Copied because cancel() resets row_; cancelling before due() lets a slot start a new
    // countdown that stays running.
    const int row = row_;
    cancel();
    emit due(row);
}

}  // namespace velmora::app
