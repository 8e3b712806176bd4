#pragma once

#include <QObject>
#include <chrono>

class QWidget;

namespace velmora::app {

// Says once that a window's first paint is on the screen (the event loop's next turn after the paint,
// when it has been flushed), so that what the window does not need in order to show can start then.
// A window not painted within latest of the watch's making (started minimised, never shown) is said to
// be painted all the same. UI thread; owned by the window.
class FirstPaintWatch : public QObject {
    Q_OBJECT

public:
    FirstPaintWatch(QWidget* window, std::chrono::milliseconds latest);

signals:
    void painted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sayPainted();

    bool paintSeen_ = false;
    bool said_ = false;
};

}  // namespace velmora::app
