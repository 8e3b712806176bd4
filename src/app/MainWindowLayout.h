#pragma once

#include <QRect>
#include <QSize>

// Where the main window's controls sit for a window size. At the default size (also the minimum) every
// control has its fixed place; a larger window gives its extra width to the player and its extra
// height to the player, the roller menu and the episode list. The top row keeps its place, the poster
// its size at the top right, and the status line stays under the controls.
namespace velmora::app::layout {

inline constexpr QSize kDefaultSize{1052, 693};

struct GrowingControls {
    QRect player;        // 超文本浏览框2
    QRect menu;          // 卷帘式菜单1
    QRect episodes;      // 超级列表框1
    QRect poster;        // 图片框1
    QRect prefixBox;     // 编辑框2, hidden, kept beside the poster
    QRect statusLine;    // 状态栏1
    QRect followButton;  // 追番, over the poster's lower right corner
};

GrowingControls growingControls(QSize windowSize);

// The free room of the top row between 按钮1 and 超级链接框1: the portal chooser, wide enough for a
// four-character name such as 内置网站, then the settings button, a gear.
inline constexpr QRect kPortalChooser{594, 3, 72, 24};
inline constexpr QRect kSettingsButton{667, 3, 20, 24};
// The source drop-down over the episode list, which gives it this much of its height.
inline constexpr int kSourceBoxHeight = 24;

}  // namespace velmora::app::layout
