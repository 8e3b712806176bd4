#pragma once

#include <QList>
#include <QRect>
#include <optional>

#include "settings/WindowState.h"

class QWidget;

namespace velmora::app {

// The main window's place and size between runs, kept in the state file.

// The frame's place and the normal size, and whether the window is maximised; while it is, the place
// and size it goes back to.
settings::WindowState placementOf(const QWidget& window);

// Gives the window the saved size (never below its minimum) and place, and maximises it when it was.
// A place on none of screens (a monitor since unplugged) is ignored: the window keeps its own.
void restorePlacement(QWidget& window, const settings::WindowState& saved, const QList<QRect>& screens);

// The available area of every screen now.
QList<QRect> availableScreens();

}  // namespace velmora::app
