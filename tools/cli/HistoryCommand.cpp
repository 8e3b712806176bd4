// history: the watch library's episodes, most recent first, or clearing it.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "UserLibrary.h"
#include "base/UtcTime.h"
#include "library/OpenLibrary.h"

namespace velmora::cli {

namespace {

// 2026-12-14T19:20:05Z
std::string isoUtc(std::int64_t unixSeconds) {
    return base::formatUtc(unixSeconds, "%Y-%m-%dT%H:%M:%SZ");
}

// The shortest form that reads back as the same number: 754.5, 1800.
std::string jsonNumber(double value) {
    // JSON has no form for NaN or infinity, so these are written as 0 to keep the output
    // parseable.
    if (!std::isfinite(value)) {
        return "0";
    }
    std::array<char, 32> text{};
    // The shortest form of a double needs at most 24 characters, so the buffer cannot overflow.
    // to_chars writes no terminating zero, which is why the string is built from the two pointers.
    auto* const end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// 12:34, or 1:02:03 from an hour on; whole seconds.
std::string clock(double seconds) {
    // An older file may hold any number; the text stays a clock's length.
    const auto total = static_cast<long long>(
        std::isfinite(seconds) && seconds > 0 ? std::min(seconds, library::kLongestEpisodeSeconds) : 0);
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    std::array<char, 48> text{};
    if (hours > 0) {
        std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld", hours, minutes, total % 60);
    } else {
        std::snprintf(text.data(), text.size(), "%lld:%02lld", minutes, total % 60);
    }
    return text.data();
}

std::string textLine(const library::EpisodeRecord& record, const Console& console) {
    return isoUtc(record.lastWatched) + "\t" + console.shown(record.title) + "\t" +
           console.shown(record.episode) + "\t" + clock(record.position) +
           (record.duration > 0 ? "/" + clock(record.duration) : "") + "\t" +
           (record.finished ? "finished" : "unfinished") + "\tline " + std::to_string(record.line) + "\t" +
           console.shown(record.address) + "\n";
}

std::string jsonObject(const library::EpisodeRecord& record, const LocaleCodec& codec) {
    return "{\"title\": " + jsonString(codec.fromGbk(record.title)) +
           ", \"episode\": " + jsonString(codec.fromGbk(record.episode)) +
           ", \"address\": " + jsonString(codec.fromGbk(record.address)) +
           ", \"line\": " + std::to_string(record.line) + ", \"position\": " + jsonNumber(record.position) +
           ", \"duration\": " + jsonNumber(record.duration) +
           ", \"finished\": " + (record.finished ? "true" : "false") +
           ", \"watched_at\": " + jsonString(isoUtc(record.lastWatched)) +
           ", \"portal\": " + jsonString(record.portal) + "}";
}

int list(library::Library& library, bool json, Console& console) {
    const auto records = library.history();
    // A damaged file reads as an empty one; its history is not empty, it is unreadable.
    if (!library.lastFailure().empty()) {
        return console.fail("cannot read the history in " + library.file().string() + ": " +
                            library.lastFailure());
    }
    if (json) {
        std::string out = "[";
        for (std::size_t i = 0; i < records.size(); ++i) {
            out += std::string(i == 0 ? "" : ",") + "\n  " + jsonObject(records[i], console.codec());
        }
        console.write(out + (records.empty() ? "]\n" : "\n]\n"));
    } else {
        for (const auto& record : records) {
            console.write(textLine(record, console));
        }
    }
    return console.outputOk() ? kExitSuccess : console.fail("cannot write the history to stdout");
}

int clear(library::Library& library, const std::optional<Text>& title, Console& console) {
    if (!title) {
        const std::size_t count = library.history().size();
        if (!library.clearAll()) {
            return console.fail("cannot clear the history in " + library.file().string());
        }
        console.note("cleared " + std::to_string(count) + " episodes");
        return kExitSuccess;
    }
    const std::size_t count = library.watchedEpisodes(*title).size();
    if (!library.clearTitle(*title)) {
        return console.fail("cannot clear the title in " + library.file().string());
    }
    console.note("cleared " + std::to_string(count) + " episodes of " + console.shown(*title));
    return kExitSuccess;
}

int runHistory(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    const bool clearing = args.has("clear");
    if (!clearing && !args.operands.empty()) {
        return console.usageError(spec, "TITLE is only taken with --clear");
    }
    if (clearing && args.has("json")) {
        return console.usageError(spec, "--json lists; it does not go with --clear");
    }
    std::optional<Text> title;
    if (!args.operands.empty()) {
        title = console.argument(spec, "TITLE", args.operands.front());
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
    return clearing ? clear(*opened, title, console) : list(*opened, args.has("json"), console);
}

}  // namespace

Command historyCommand() {
    return {
        {
            .name = "history",
            .operands = "[TITLE]",
            .minOperands = 0,
            .maxOperands = 1,
            .summary = "list the episodes watched, most recent first, or clear them",
            .description =
                "Lists the watch history the program keeps in $XDG_DATA_HOME/velmora/library.sqlite3\n"
                "(~/.local/share/velmora/ when the variable is unset), most recent first, one episode per\n"
                "line: watched at (UTC) TAB title TAB episode TAB position/duration TAB finished or\n"
                "unfinished TAB line N TAB address. With --clear it removes every record, or only those of\n"
                "TITLE. It is safe to run while the program plays.",
            .options = {{"json", "",
                         R"(print a JSON array of {"title", "episode", "address", "line", "position", )"
                         R"("duration", "finished", "watched_at", "portal"} objects instead)"},
                        {"clear", "", "remove the history (of TITLE only, when given)"}},
        },
        runHistory,
    };
}

}  // namespace velmora::cli
