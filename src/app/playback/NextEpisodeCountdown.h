#pragma once

// The wait before the next episode plays by itself: one tick a second, then due. Cancelled by the
// window (Esc, a click in the list, a search, a double-click); a new start replaces a running one.

#include <QObject>
#include <QTimer>

namespace velmora::app {

class NextEpisodeCountdown : public QObject {
    Q_OBJECT

public:
    explicit NextEpisodeCountdown(QObject* parent = nullptr);

    // Counts seconds down for row; 0 is due at once (from the event loop).
    void start(int row, int seconds);
    // True when a countdown was running.
    bool cancel();
    bool running() const { return row_ >= 0; }

signals:
    // Seconds left, from the start's value down to 1.
    void ticked(int row, int secondsLeft);
    void due(int row);

private:
    void onTick();

    QTimer timer_;
    int row_ = -1;
    int left_ = 0;
};

}  // namespace velmora::app
