#include "app/web/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace velmora::app {

namespace {

constexpr QEventLoop::ProcessEventsFlags kWaitEvents = QEventLoop::AllEvents;

}  // namespace

void handlePendingEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(kWaitEvents);
}

void waitHandlingEvents(const std::function<bool()>& keepWaiting, QDeadlineTimer deadline, int pollMs) {
    // A QEventLoop would not do: when the caller runs inside the delivery of a posted event (a queued
    // slot, the engine's own notifications), the nested loop never delivers the engine's posted work and
    // the answer would never come. Sending posted events explicitly does; the timer wakes the wait at
    // the deadline, and the poll timer for a condition no event announces.
    QTimer wake;
    wake.setSingleShot(true);
    if (!deadline.isForever()) {
        wake.start(static_cast<int>(deadline.remainingTime()));
    }
    QTimer poll;
    if (pollMs > 0) {
        poll.start(pollMs);
    }
    const auto waiting = [&] { return keepWaiting() && !deadline.hasExpired(); };
    while (waiting()) {
        QCoreApplication::sendPostedEvents();
        if (!waiting()) {
            break;
        }
        QCoreApplication::processEvents(kWaitEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace velmora::app
