#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace velmora::app {

namespace {

// Enough of the top edge to grab the window by its title bar.
constexpr int kGrabbableHeight = 40;
constexpr int kGrabbableWidth = 100;

}  // namespace

settings::WindowState placementOf(const QWidget& window) {
    // pos() is the frame's corner and geometry() the inside's; a maximised window's normal geometry is
    // the inside of the frame it goes back to.
    const QPoint frameOffset = window.geometry().topLeft() - window.pos();
    const bool maximised = window.isMaximized();
    const QRect normal = maximised ? window.normalGeometry() : window.geometry();
    const QPoint corner = maximised ? normal.topLeft() - frameOffset : window.pos();
    return {.x = corner.x(),
            .y = corner.y(),
            .width = normal.width(),
            .height = normal.height(),
            .maximised = maximised};
}

void restorePlacement(QWidget& window, const settings::WindowState& saved, const QList<QRect>& screens) {
    window.resize(QSize(saved.width, saved.height).expandedTo(window.minimumSize()));
    const QRect titleBar(saved.x, saved.y, std::min(kGrabbableWidth, saved.width), kGrabbableHeight);
    const bool onScreen = std::any_of(screens.begin(), screens.end(), [&titleBar](const QRect& screen) {
        return screen.intersects(titleBar);
    });
    if (onScreen) {
        window.move(saved.x, saved.y);
    }
    if (saved.maximised) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
}

QList<QRect> availableScreens() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append(screen->availableGeometry());
    }
    return areas;
}

}  // namespace velmora::app
