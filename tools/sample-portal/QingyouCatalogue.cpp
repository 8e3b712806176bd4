/*
 * Holds a fixed in-memory catalogue and derives from it the wording and episode counts that pages
 * and JSON show. Lookups hand out references and pointers into the one list, so nothing is copied
 * and callers must not outlive it. The helpers are pure functions of a title, so a card, a title
 * page and a JSON reply agree on labels and lengths.
 */
#include "sample-portal/QingyouCatalogue.h"

#include <algorithm>

namespace velmora::portal {

// Built on the first call, which C++ makes thread-safe, and const afterwards, so concurrent
// readers need no lock.
const std::vector<QingyouTitle>& qingyouCatalogue() {
    // Invented titles; 雪原追光 and 星砂旅人 are on the first portal too. Names share words so that one
    // keyword finds several candidates, and one name holds '&' for the pages' escaping.
    static const std::vector<QingyouTitle> titles = {
        {"xueyuan",
         "雪原追光",
         "电视剧",
         2025,
         30,
         false,
         {},
         {{"极速云", 0}, {"高清源", 0}, {"备用源", 2}},
         "北方雪原上的一支科考队。"},
        {"xueyuan2",
         "雪原追光 第二季",
         "电视剧",
         2026,
         8,
         false,
         {},
         {{"极速云", 0}, {"高清源", 1}},
         "科考队回到雪原，这一次是冬天。"},
        {"xingsha",
         "星砂旅人",
         "动漫",
         2024,
         26,
         true,
         {},
         {{"极速云", 0}, {"高清源", 0}},
         "收集星砂的少年穿越七座浮空岛。"},
        {"xingsha-movie",
         "星砂旅人 剧场版：浮空岛",
         "电影",
         2026,
         2,
         true,
         {"正片", "预告"},
         {{"高清源", 0}, {"备用源", 1}},
         "第七座浮空岛坠落之前的一夜。"},
        {"changhe",
         "长河夜渡",
         "电视剧",
         2025,
         20,
         true,
         {},
         {{"极速云", 0}, {"高清源", 0}, {"备用源", 5}},
         "夜里摆渡的老船工和他的十二位乘客。"},
        {"fengling",
         "风铃与少年",
         "动漫",
         2026,
         12,
         false,
         {},
         {{"极速云", 0}, {"备用源", 3}},
         "海边小镇，一只会说话的风铃。"},
        {"denghuo", "灯火人间", "纪录片", 2024, 6, true, {}, {{"高清源", 0}}, "六座城市的夜班人。"},
        {"xiari",
         "夏日 & 猫",
         "电影",
         2023,
         1,
         true,
         {"正片"},
         {{"极速云", 0}, {"高清源", 0}},
         "<一个夏天>，一只不肯回家的猫。"},
    };
    return titles;
}

// Linear scan with an exact, case-sensitive match; the pointer stays valid because the list never
// changes. An unknown id gives nullptr, which callers must check.
const QingyouTitle* findQingyouTitle(std::string_view id) {
    for (const QingyouTitle& title : qingyouCatalogue()) {
        if (title.id == id) {
            return &title;
        }
    }
    return nullptr;
}

std::string qingyouLabel(const QingyouTitle& title, int part) {
    // Parts count from 1 and labels from 0. A part outside the labels falls through to the
    // numbered form, so part 3 of a film with two labels becomes 第3集.
    if (part >= 1 && part <= static_cast<int>(title.labels.size())) {
        return title.labels[static_cast<std::size_t>(part - 1)];
    }
    return "第" + std::to_string(part) + "集";
}

int sourceEpisodes(const QingyouTitle& title, const QingyouSource& source) {
    // A source 2 behind a 30-episode title lists 28. The floor of 1 keeps a source from ending up
    // with an empty list, however far behind it is.
    return std::max(1, title.episodes - source.behind);
}

std::string qingyouRemarks(const QingyouTitle& title) {
    if (!title.labels.empty()) {
        return "正片";
    }
    // The parentheses choose the prefix before anything is joined: a finished title of 20 episodes
    // gives 全20集, an unfinished one of 30 gives 更新至第30集.
    return (title.finished ? "全" : "更新至第") + std::to_string(title.episodes) + "集";
}

}  // namespace velmora::portal
