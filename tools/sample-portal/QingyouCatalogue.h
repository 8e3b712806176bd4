#pragma once

// The second sample portal's catalogue (青柚影视): titles of its own beside two that the first portal
// also lists, each offered by several sources whose episode lists can differ in length.

#include <string>
#include <string_view>
#include <vector>

namespace velmora::portal {

struct QingyouSource {
    std::string name;  // UTF-8
    int behind;        // episodes this source has not caught up with yet
};

struct QingyouTitle {
    std::string id;        // ASCII, used in paths
    std::string name;      // UTF-8
    std::string category;  // UTF-8: 电视剧, 动漫, 电影, 纪录片
    int year;
    int episodes;                     // of the most up-to-date source
    bool finished;                    // 全N集 rather than 更新至第N集
    std::vector<std::string> labels;  // labels of a film's parts; empty: numbered 第N集
    std::vector<QingyouSource> sources;
    std::string blurb;  // UTF-8
};

const std::vector<QingyouTitle>& qingyouCatalogue();
const QingyouTitle* findQingyouTitle(std::string_view id);

// The label of a title's part (1-based): its own label, or 第N集.
std::string qingyouLabel(const QingyouTitle& title, int part);
// How many parts a source lists (at least one).
int sourceEpisodes(const QingyouTitle& title, const QingyouSource& source);
// What a card says beside the title: "全N集" for a finished series, "更新至第N集" for one still airing,
// "正片" for a film.
std::string qingyouRemarks(const QingyouTitle& title);

}  // namespace velmora::portal
