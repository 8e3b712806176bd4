#pragma once

// What each of the seven playback-line services answers: its path and query key. The portal keeps its
// own table, as the real services would, so a client whose prefixes drift from them fails the tests.

#include <array>
#include <string_view>

namespace velmora::portal {

struct LineRoute {
    std::string_view name;  // UTF-8, the name the program shows for the line
    std::string_view path;
    std::string_view key;
    bool https;
};

inline constexpr std::array<LineRoute, 7> kLineRoutes = {{
    {"主线路", "/webcloud/", "v", true},
    {"主线路1", "/index.php", "url", false},
    {"主线路2", "/yun", "url", false},
    {"主线路3", "/tong.php", "url", false},
    {"主线路4", "/vip.php", "url", false},
    {"备用线路1", "/s/", "qt", false},
    {"备用线路2", "/Common/", "url", false},
}};

}  // namespace velmora::portal
