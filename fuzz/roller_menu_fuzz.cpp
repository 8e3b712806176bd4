// The roller-menu loader on two list pages of random bytes, optionally first converted from UTF-8 as
// start-up does: each group receives exactly the titles of its own page, in page order, one line each.
// The expected titles are cut with the list pages' markers written out here and the PCRE2 reference, so
// a wrong marker or an extraction fault shows.
//
// Input: flags, TV-series page, anime page. Flags: bit 0 convert both pages with utf8ToGbk first.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "RegexReference.h"
#include "scrape/AppState.h"
#include "scrape/RollerMenuLoader.h"
#include "scrape/WorkerContext.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"
#include "support/RecordingSinks.h"
#include "text/CodePage.h"

namespace {

using velmora::Text;
using velmora::TextArray;
using velmora::fuzz::check;
// A title of a list page: its "</span>" is followed by a CR.
constexpr std::string_view kTitleLeft = "<span class=\"s1\">";
constexpr std::string_view kTitleRight = "</span>\r";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 2);
    const bool convert = in.flag(0);
    const Text tvSeries = convert ? velmora::text::utf8ToGbk(in.field(0)) : in.field(0);
    const Text anime = convert ? velmora::text::utf8ToGbk(in.field(1)) : in.field(1);

    auto state = std::make_shared<velmora::scrape::AppState>();
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    velmora::scrape::WorkerServices services;
    services.menu = sinks;
    const auto context = velmora::scrape::WorkerContext::create(state, std::move(services));
    velmora::scrape::loadRollerMenu(context, tvSeries, anime);

    std::vector<velmora::testing::MenuItem> expected;
    TextArray titles;
    velmora::text::reference::regexTextsBetween(tvSeries, kTitleLeft, kTitleRight, titles);
    for (const Text& title : titles) {
        expected.push_back({title, velmora::scrape::kTvSeriesGroup});
    }
    velmora::text::reference::regexTextsBetween(anime, kTitleLeft, kTitleRight, titles);
    for (const Text& title : titles) {
        expected.push_back({title, velmora::scrape::kAnimeGroup});
    }
    const auto items = sinks->items();
    check(items == expected, "the menu items differ from the titles of the two pages");
    for (const auto& [title, group] : items) {
        check(title.find('\n') == Text::npos, "a menu title spans lines", title);
    }
    check(state->g_menuTitles.copy() == titles, "g_menuTitles does not hold the anime page's titles");
    return 0;
}
