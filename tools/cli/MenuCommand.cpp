// menu: the session's start-up (the two list pages and the roller-menu loader), with a sink that collects.

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "hosts/HostConfig.h"
#include "scrape/RollerMenuLoader.h"
#include "session/ListPages.h"
#include "session/Session.h"
#include "settings/SettingsFile.h"

namespace velmora::cli {

namespace {

// The loader only parses pages already in memory; this bound is never reached by a healthy run.
constexpr std::chrono::seconds kLoaderDeadline{60};

// The group captions of the roller menu (UTF-8: they are only printed).
constexpr std::array<std::string_view, 2> kGroupCaptions = {"最新电视剧：", "最火动漫："};
// Index 0 stands for the TV series and 1 for the anime, here as in kGroupCaptions,
// MenuItems::groups and runMenu's pageEmpty and addresses. CollectingMenuSink uses the loader's
// group number as that index, so reordering one of the arrays alone would mislabel titles.
constexpr std::array<std::string_view, 2> kGroupKeys = {"tvSeries", "anime"};

// Shared by the sink, which fills it, and runMenu, which prints it; the mutex guards groups and
// strayItems alike. Titles stay in the order in which they were added, duplicates included.
struct MenuItems {
    std::mutex mutex;
    std::array<TextArray, 2> groups;
    int strayItems = 0;  // items for a group the menu does not have
};

// Holds a share of the items, so they live for as long as the session keeps the sink, even past
// runMenu's own pointer.
class CollectingMenuSink : public scrape::MenuSink {
public:
    explicit CollectingMenuSink(std::shared_ptr<MenuItems> items) : items_(std::move(items)) {}

    void addItem(const Text& text, int group) override {
        std::lock_guard lock(items_->mutex);
        // The group is compared before the cast because groups has just two slots: another number,
        // a negative one included, would index outside the array. Such an item is counted and its
        // text dropped.
        if (group == scrape::kTvSeriesGroup || group == scrape::kAnimeGroup) {
            items_->groups[static_cast<std::size_t>(group)].push_back(text);
        } else {
            ++items_->strayItems;
        }
    }

private:
    std::shared_ptr<MenuItems> items_;
};

int runMenu(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    Text tvAddress;
    Text animeAddress;
    // The operand range of 0 to 2 in menuCommand also lets a single URL through, so that case is
    // refused here.
    if (args.operands.size() == 1) {
        return console.usageError(spec, "give both TV_URL and ANIME_URL, or neither");
    }
    if (args.operands.empty()) {
        const hosts::HostConfig config =
            settings::effectiveSettings(settings::environmentLookup).values.hosts;
        tvAddress = hosts::tvSeriesListAddress(config);
        animeAddress = hosts::animeListAddress(config);
    } else {
        std::optional<Text> tv = console.argument(spec, "TV_URL", args.operands[0]);
        std::optional<Text> anime = console.argument(spec, "ANIME_URL", args.operands[1]);
        // Both operands are converted before either is tested, so a bad TV_URL does not keep
        // ANIME_URL from being looked at.
        if (!tv || !anime) {
            return kExitUsage;
        }
        tvAddress = std::move(*tv);
        animeAddress = std::move(*anime);
    }

    // As at start-up: both pages fetched one after the other and converted, then the loader on them.
    const session::ListPages pages = session::fetchListPages(tvAddress, animeAddress);
    // Kept for the notes at the end: an empty group over an empty page means that the fetch
    // brought nothing, over a filled page that the loader found no titles in it.
    const std::array<bool, 2> pageEmpty = {pages.tvSeries.empty(), pages.anime.empty()};
    auto items = std::make_shared<MenuItems>();
    session::Session session({});
    // Attached before startRollerMenu, so that the first title already has a sink to go to.
    session.attach({.menu = std::make_shared<CollectingMenuSink>(items)});
    session.startRollerMenu(pages);
    // A timeout ends the command before the output starts, so a half-filled menu is not printed.
    if (!session.waitIdle(kLoaderDeadline)) {
        session.shutDown();
        return console.fail("the roller-menu loader did not finish");
    }

    // Declared after session and therefore released before session is destroyed: a sink call
    // during that destruction would not find the mutex still held by this function.
    std::lock_guard lock(items->mutex);
    if (args.has("json")) {
        std::string out = "{";
        for (std::size_t g = 0; g < items->groups.size(); ++g) {
            // The separator goes in front of each key but the first. Titles A and B in the first
            // group and none in the second give {"tvSeries": ["A", "B"], "anime": []}, spread over
            // lines; an empty group keeps its key.
            out += std::string(g == 0 ? "\n" : ",\n") + "  " + jsonString(kGroupKeys[g]) + ": [";
            for (std::size_t i = 0; i < items->groups[g].size(); ++i) {
                out += (i == 0 ? "" : ", ") + jsonString(console.codec().fromGbk(items->groups[g][i]));
            }
            out += "]";
        }
        console.write(out + "\n}\n");
    } else {
        for (std::size_t g = 0; g < items->groups.size(); ++g) {
            console.writeUtf8(std::string(kGroupCaptions[g]) + "\n");
            for (const Text& item : items->groups[g]) {
                console.write("  " + console.shown(item) + "\n");
            }
        }
    }
    const std::array<const Text*, 2> addresses = {&tvAddress, &animeAddress};
    for (std::size_t g = 0; g < items->groups.size(); ++g) {
        if (items->groups[g].empty()) {
            console.note("velmora-cli menu: " + std::string(kGroupKeys[g]) + " group is empty: " +
                         (pageEmpty[g] ? "nothing could be fetched from " : "no title markers on ") +
                         console.codec().fromGbk(*addresses[g]));
        }
    }
    // One filled group is enough for success; the loop above has already named an empty one.
    if (items->groups[0].empty() && items->groups[1].empty()) {
        return console.fail("no titles in either group");
    }
    return kExitSuccess;
}

}  // namespace

Command menuCommand() {
    return {
        {
            .name = "menu",
            .operands = "[TV_URL ANIME_URL]",
            .minOperands = 0,
            .maxOperands = 2,
            .summary = "fetch the two list pages and print the roller menu's groups",
            .description =
                "Does the program's start-up work for the roller menu: fetches the TV-series list page and\n"
                "the anime list page (plain http only; anything not starting with http:// gets it put in\n"
                "front), converts them from UTF-8 and runs the menu loader. Prints each group's caption and\n"
                "its titles. Without URLs the pages of the main site are used (hosts.main, see config).\n"
                "Exits 1 when both groups stay empty.",
            .options = {{"json", "", R"(print {"tvSeries": [...], "anime": [...]} instead)"}},
        },
        runMenu,
    };
}

}  // namespace velmora::cli
