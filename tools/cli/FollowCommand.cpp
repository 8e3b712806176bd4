// follow: the followed titles, following and unfollowing one, and checking them for new episodes.

#include <optional>
#include <string>
#include <string_view>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "UserLibrary.h"
#include "base/UtcTime.h"
#include "follow/FollowCheck.h"
#include "library/OpenLibrary.h"
#include "posters/PosterCache.h"
#include "settings/FilePaths.h"
#include "settings/SettingsFile.h"

namespace velmora::cli {

namespace {

// A title comes from a page: its control bytes (and the backslash that introduces the escape) are
// written as \xNN so that a terminal never receives them. GBK's second bytes are 0x40 or above.
Text escapedControls(const Text& gbk) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    Text out;
    for (const char c : gbk) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\') {
            out += "\\x";
            out += kDigits[byte >> 4U];
            out += kDigits[byte & 0x0FU];
        } else {
            out += c;
        }
    }
    return out;
}

std::string isoUtcOrNever(std::int64_t unixSeconds) {
    return unixSeconds > 0 ? base::formatUtc(unixSeconds, "%Y-%m-%dT%H:%M:%SZ") : "never";
}

std::string countText(int count) {
    return count < 0 ? "?" : std::to_string(count);
}

std::string textLine(const library::FollowRecord& record, const LocaleCodec& codec) {
    return codec.fromGbk(escapedControls(record.title)) + "\tlisted " + countText(record.listedCount) +
           "\tseen " + countText(record.seenCount) + "\t" + (record.hasNew() ? "new" : "-") + "\tchecked " +
           isoUtcOrNever(record.checkedAt) + "\n";
}

std::string jsonCount(int count) {
    return count < 0 ? "null" : std::to_string(count);
}

std::string jsonObject(const library::FollowRecord& record, const LocaleCodec& codec) {
    return "{\"title\": " + jsonString(codec.fromGbk(record.title)) +
           ", \"listed\": " + jsonCount(record.listedCount) + ", \"seen\": " + jsonCount(record.seenCount) +
           ", \"new\": " + (record.hasNew() ? "true" : "false") +
           ", \"followed_at\": " + jsonString(isoUtcOrNever(record.followedAt)) + ", \"checked_at\": " +
           (record.checkedAt > 0 ? jsonString(isoUtcOrNever(record.checkedAt)) : "null") + "}";
}

int list(library::Library& library, bool json, Console& console) {
    const auto records = library.follows();
    if (json) {
        std::string out = "[";
        for (std::size_t i = 0; i < records.size(); ++i) {
            out += std::string(i == 0 ? "" : ",") + "\n  " + jsonObject(records[i], console.codec());
        }
        console.write(out + (records.empty() ? "]\n" : "\n]\n"));
    } else {
        for (const auto& record : records) {
            console.write(textLine(record, console.codec()));
        }
    }
    return console.outputOk() ? kExitSuccess : console.fail("cannot write the followed titles to stdout");
}

const char* outcomeName(follow::CheckOutcome outcome) {
    switch (outcome) {
        case follow::CheckOutcome::Listed:
            return "listed";
        case follow::CheckOutcome::NoEpisodes:
            return "no episodes found";
        case follow::CheckOutcome::NotFound:
            return "not found";
        case follow::CheckOutcome::Unreachable:
            return "unreachable";
        case follow::CheckOutcome::Cancelled:
            return "cancelled";
    }
    return "";
}

// Each followed title in turn, at the polite pace; the run stops at the first title whose search page
// cannot be fetched (the portal is down: the rest would only wait for the same failure).
int check(library::Library& library, bool json, Console& console) {
    const auto records = library.follows();
    follow::FollowChecker checker(settings::effectiveSettings(settings::environmentLookup).values.hosts);
    const std::string cacheFolder = settings::posterCacheFolder(settings::environmentLookup);
    std::optional<posters::PosterCache> cache;
    if (!cacheFolder.empty()) {
        cache.emplace(cacheFolder);
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& title = records[i].title;
        const bool wantPoster = cache && !cache->contains(title);
        follow::TitleCheck result = checker.check(title, wantPoster);
        if (result.outcome == follow::CheckOutcome::Unreachable) {
            return console.fail("the portal is unreachable (" + console.codec().fromGbk(result.failure) +
                                "); " + std::to_string(records.size() - i) + " titles not checked");
        }
        if (result.outcome == follow::CheckOutcome::Listed) {
            library.setListedCount(title, result.episodes);
        } else {
            console.note(
                console.codec().fromGbk(escapedControls(title)) + ": " + outcomeName(result.outcome) +
                (result.failure.empty() ? "" : " (" + console.codec().fromGbk(result.failure) + ")"));
        }
        if (!result.poster.empty() && cache) {
            cache->put(title, std::string_view(reinterpret_cast<const char*>(result.poster.data()),
                                               result.poster.size()));
        }
    }
    return list(library, json, console);
}

int runFollow(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    const bool checking = args.has("check");
    std::optional<Text> title;
    std::string verb;
    if (!args.operands.empty()) {
        verb = args.operands.front();
        if (verb != "add" && verb != "remove") {
            return console.usageError(spec, "unknown action '" + verb + "' (add or remove)");
        }
        if (args.operands.size() != 2) {
            return console.usageError(spec, verb + " takes one TITLE");
        }
        if (checking || args.has("json")) {
            return console.usageError(spec, "--check and --json do not go with " + verb);
        }
        title = console.argument(spec, "TITLE", args.operands[1]);
        if (!title) {
            return kExitUsage;
        }
        if (title->empty()) {
            return console.usageError(spec, "TITLE is empty");
        }
    }

    const std::unique_ptr<library::Library> opened = openUserLibrary(console);
    if (!opened) {
        return kExitFailure;
    }
    library::Library& library = *opened;
    if (verb == "add") {
        if (library.followed(*title)) {
            console.note("already followed: " + console.codec().fromGbk(escapedControls(*title)));
            return kExitSuccess;
        }
        return library.follow(*title, library::kUnknownCount)
                   ? kExitSuccess
                   : console.fail("cannot follow the title in " + library.file().string());
    }
    if (verb == "remove") {
        if (!library.followed(*title)) {
            return console.fail("not followed: " + console.codec().fromGbk(escapedControls(*title)));
        }
        return library.unfollow(*title)
                   ? kExitSuccess
                   : console.fail("cannot unfollow the title in " + library.file().string());
    }
    return checking ? check(library, args.has("json"), console) : list(library, args.has("json"), console);
}

}  // namespace

Command followCommand() {
    return {
        {
            .name = "follow",
            .operands = "[add TITLE | remove TITLE]",
            .minOperands = 0,
            .maxOperands = 2,
            .summary = "list, follow or unfollow titles, and check them for new episodes",
            .description =
                "Lists the followed titles the program keeps in its library, most recently followed first,\n"
                "one per line: title TAB listed N TAB seen N TAB new or - TAB checked (UTC) or never. "
                "'listed'\n"
                "is how many episodes the portal listed at the last look, 'seen' how many it listed when "
                "the\n"
                "title was last opened; 'new' when more are listed than were seen. 'add TITLE' follows a "
                "title\n"
                "(its first check sets what was seen), 'remove TITLE' unfollows it.\n"
                "With --check each followed title's episode list is read again as a search reads it (search\n"
                "page, then the title page), one title at a time and at most one request per second, and "
                "its\n"
                "poster kept in $XDG_CACHE_HOME/velmora/posters/; the run stops when the portal cannot be\n"
                "reached. Control characters in titles are written as \\xNN.",
            .options = {{"json", "",
                         R"(print a JSON array of {"title", "listed", "seen", "new", "followed_at", )"
                         R"("checked_at"} objects instead)"},
                        {"check", "", "look at each followed title's episode list first (for a timer)"}},
        },
        runFollow,
    };
}

}  // namespace velmora::cli
