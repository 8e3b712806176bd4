/*
 * Turns a widget's first paint, or the time limit if that ends sooner, into a single signal. Both
 * ways end in sayPainted, whose flag drops the later one.
 */
#include "app/FirstPaintWatch.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace velmora::app {

FirstPaintWatch::FirstPaintWatch(QWidget* window, std::chrono::milliseconds latest) : QObject(window) {
    window->installEventFilter(this);
    QTimer::singleShot(latest, this, &FirstPaintWatch::sayPainted);
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !paintSeen_) {
        paintSeen_ = true;
        watched->removeEventFilter(this);
        // Once this paint has been flushed to the screen.
        QTimer::singleShot(0, this, &FirstPaintWatch::sayPainted);
    }
    // The event is only observed; returning true would keep the window from painting.
    return false;
}

void FirstPaintWatch::sayPainted() {
    if (!said_) {
        said_ = true;
        emit painted();
    }
}

}  // namespace velmora::app
