/*
 * Holds the portal's fixed data: the title list and the names of the viewing sites. Both are built
 * on first use as function-local statics and never change afterwards, so the references and
 * pointers handed out stay valid until the program's statics are destroyed. The two find functions
 * scan the same list from catalogue() and return pointers into it.
 */
#include "sample-portal/Catalogue.h"

namespace velmora::portal {

namespace {

// Counts from 1 and puts a space before the number and before the subtitle, so prefix "白鹭归来" with
// first subtitle "启程" gives "白鹭归来 第1集 启程".
std::vector<std::string> numbered(const std::string& prefix, const std::vector<std::string>& subtitles) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
        names.push_back(prefix + " 第" + std::to_string(i + 1) + "集 " + subtitles[i]);
    }
    return names;
}

}  // namespace

const std::vector<CatalogueTitle>& catalogue() {
    // Invented titles. Tile names are "<title> 第N集 <subtitle>".
    static const std::vector<CatalogueTitle> titles = [] {
        // The values follow the field order of CatalogueTitle: id, name, group, layout, parts,
        // gbkPage, blurb, partNames. A change to that order in the struct has to be repeated in
        // each entry.
        std::vector<CatalogueTitle> t;
        t.push_back({"qingshixiang",
                     "青石巷的春天",
                     Group::TvSeries,
                     Layout::Episodes,
                     40,
                     false,
                     "老城青石巷里三户人家的四十年。",
                     {}});
        t.push_back({"yunling",
                     "云岭守望者",
                     Group::TvSeries,
                     Layout::Episodes,
                     24,
                     true,
                     "护林员在云岭深处的一年四季。",
                     {}});
        t.push_back({"haigang",
                     "海港灯塔",
                     Group::TvSeries,
                     Layout::Episodes,
                     36,
                     false,
                     "守塔人一家与一座海港小城。",
                     {}});
        t.push_back({"xueyuan",
                     "雪原追光",
                     Group::TvSeries,
                     Layout::Episodes,
                     30,
                     false,
                     "北方雪原上的一支科考队。",
                     {}});
        // For a Tiles title the part count is written by hand next to the subtitle list. The two
        // must agree, here 12 and 12, since nothing checks them against each other.
        t.push_back({"bailu", "白鹭归来", Group::TvSeries, Layout::Tiles, 12, false,
                     "十二集自然纪录片：一群白鹭的一年。",
                     numbered("白鹭归来", {"启程", "湿地", "迁徙", "风暴", "栖息", "筑巢", "幼鸟", "觅食",
                                           "夜归", "冬至", "远方", "归来"})});
        t.push_back({"xiaozhen", "小镇旧事", Group::TvSeries, Layout::Tiles, 8, true,
                     "八个小故事，一座江南小镇。",
                     numbered("小镇旧事", {"茶馆", "渡口", "米铺", "戏台", "学堂", "邮局", "石桥", "灯会"})});
        // The 3 counts viewing sources, and viewingSites() has five names, so it can cover them.
        t.push_back(
            {"yuanshan", "远山来信", Group::TvSeries, Layout::Sources, 3, false, "一封迟到二十年的信。", {}});
        // Layout None goes with zero parts and no part names.
        t.push_back({"zhiyuan", "纸鸢", Group::TvSeries, Layout::None, 0, false, "即将上线，敬请期待。", {}});
        t.push_back({"xingsha",
                     "星砂旅人",
                     Group::Anime,
                     Layout::Episodes,
                     26,
                     false,
                     "收集星砂的少年穿越七座浮空岛。",
                     {}});
        t.push_back({"jiguanmao",
                     "机关猫少女",
                     Group::Anime,
                     Layout::Episodes,
                     12,
                     false,
                     "少女与她亲手做的机关猫。",
                     {}});
        t.push_back({"yueguang", "月光便利店", Group::Anime, Layout::Tiles, 13, false,
                     "只在夜里开门的便利店。",
                     numbered("月光便利店", {"开张", "常客", "雨夜", "猫店员", "关东煮", "停电", "流星",
                                             "旧照片", "夜班", "失物", "雪", "告别", "黎明"})});
        t.push_back({"zhulin",
                     "竹林小剑客",
                     Group::Anime,
                     Layout::Episodes,
                     52,
                     false,
                     "竹林里长大的小剑客下山了。",
                     {}});
        return t;
    }();
    return titles;
}

// Compares bytes exactly, so a name that arrives in GBK has to be converted to UTF-8 before the
// lookup.
const CatalogueTitle* findTitleByName(std::string_view name) {
    for (const CatalogueTitle& title : catalogue()) {
        if (title.name == name) {
            return &title;
        }
    }
    return nullptr;
}

// The first match wins, so ids must be unique for every title to be reachable; letter case counts.
const CatalogueTitle* findTitleById(std::string_view id) {
    for (const CatalogueTitle& title : catalogue()) {
        if (title.id == id) {
            return &title;
        }
    }
    return nullptr;
}

const std::vector<std::string>& viewingSites() {
    // The order matters, because the sites are divided by position between the section and the
    // block after it.
    static const std::vector<std::string> sites = {"一号影院", "二号影院", "三号影院", "四号影院",
                                                   "五号影院"};
    return sites;
}

}  // namespace velmora::portal
