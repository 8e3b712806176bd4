#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace velmora::bench {

// Runs the event loop until done() holds; false when limit passed first. The loop sleeps until an event
// comes, so that it takes no CPU from the program's own threads; a tick, when given, wakes it that
// often, so that a condition another thread sets is seen within it. A timer at the limit wakes it then,
// so that a wait with nothing to come still ends.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds tick = std::chrono::milliseconds(0)) {
    QTimer ticker;
    if (tick.count() > 0) {
        ticker.start(tick);
    }
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    limitTimer.setTimerType(Qt::PreciseTimer);
    limitTimer.start(limit + std::chrono::milliseconds(1));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace velmora::bench
