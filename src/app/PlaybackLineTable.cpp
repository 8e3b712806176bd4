#include "app/PlaybackLineTable.h"

namespace velmora::app {

namespace {

struct LineShape {
    const char16_t* itemText;
    const char* scheme;
    const char* path;
    const char* queryKey;
};

// Line 0 is the only HTTPS service. The path of line 2 has no trailing slash on purpose.
constexpr std::array<LineShape, PlaybackLineTable::kLineCount> kLines{{
    {u"主线路", "https", "/webcloud/", "v"},
    {u"主线路1", "http", "/index.php", "url"},
    {u"主线路2", "http", "/yun", "url"},
    {u"主线路3", "http", "/tong.php", "url"},
    {u"主线路4", "http", "/vip.php", "url"},
    {u"备用线路1", "http", "/s/", "qt"},
    {u"备用线路2", "http", "/Common/", "url"},
}};

}  // namespace

PlaybackLineTable::PlaybackLineTable(const std::array<QString, kLineCount>& hosts) {
    for (int index = 0; index < kLineCount; ++index) {
        const LineShape& line = kLines.at(index);
        prefixes_.at(index) = QStringLiteral("%1://%2%3?%4=")
                                  .arg(QLatin1String(line.scheme), hosts.at(index), QLatin1String(line.path),
                                       QLatin1String(line.queryKey));
    }
}

QString PlaybackLineTable::itemText(int index) {
    return isLine(index) ? QString::fromUtf16(kLines.at(index).itemText) : QString();
}

QString PlaybackLineTable::prefix(int index) const {
    return isLine(index) ? prefixes_.at(index) : QString();
}

}  // namespace velmora::app
