#include "app/MainWindowLayout.h"

#include <algorithm>

namespace velmora::app::layout {

GrowingControls growingControls(QSize windowSize) {
    // Smaller than the default only while a window manager is still applying the minimum: keep the
    // fixed places then rather than overlap the controls.
    const int dx = std::max(0, windowSize.width() - kDefaultSize.width());
    const int dy = std::max(0, windowSize.height() - kDefaultSize.height());
    return {
        .player = QRect(200, 32, 656 + dx, 632 + dy),
        .menu = QRect(0, 0, 200, 664 + dy),
        .episodes = QRect(856 + dx, 184, 192, 480 + dy),
        .poster = QRect(856 + dx, 0, 184, 184),
        .prefixBox = QRect(824 + dx, 144, 8, 16),
        .statusLine = QRect(8, 668 + dy, 1036 + dx, 20),
        .followButton = QRect(856 + dx + 184 - 60, 184 - 26, 58, 24),
    };
}

}  // namespace velmora::app::layout
