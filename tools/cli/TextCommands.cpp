// The text routines on stdin: encode, between, all.

#include <limits>
#include <optional>
#include <string>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "JsonText.h"
#include "MarkerEscapes.h"
#include "WholeNumber.h"
#include "text/TextBetween.h"
#include "text/UrlEncode.h"

namespace velmora::cli {

namespace {

// A marker operand as the core needs it: escapes expanded (unless --literal), then GBK.
std::optional<Text> markerArgument(const CommandSpec& spec, const ParsedArguments& args, std::size_t index,
                                   Console& console) {
    // The index is 0 for LEFT and 1 for RIGHT. The specs of between and all demand two operands,
    // so both exist; the name is there for the messages.
    const std::string_view what = index == 0 ? "LEFT" : "RIGHT";
    std::string marker = args.operands[index];
    if (!args.has("literal")) {
        // Expanded before the conversion to GBK, where the byte of a backslash can also be the
        // second half of a character.
        Unescaped unescaped = unescapeMarker(marker);
        if (!unescaped.error.empty()) {
            // The message is given here, so callers only return kExitUsage when they get no
            // marker.
            console.usageError(spec, std::string(what) + " " + unescaped.error);
            return std::nullopt;
        }
        marker = std::move(unescaped.text);
    }
    return console.argument(spec, what, marker);
}

// Splits at "\n"; a "\r" before it belongs to the line break. No entry after a final line break.
std::vector<std::string_view> inputLines(std::string_view data) {
    // The entries are views into data, so the caller keeps its buffer alive while it uses them.
    // For example "a\r\n\nb" gives a, an empty line and b; "a\n" gives just a, and empty input
    // gives no lines.
    std::vector<std::string_view> lines;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        // With no line break left, end is npos and substr takes all that remains.
        std::string_view line = data.substr(0, end);
        // A "\r" is dropped only in front of a "\n" that was found; a last line "b\r" without a
        // line break keeps it.
        if (end != std::string_view::npos && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        // When the "\n" is the last byte, end + 1 equals the size; substr allows that and returns
        // an empty view, which ends the loop.
        data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
    }
    return lines;
}

// A TEXT operand wins and standard input is then left unread. Otherwise each input line is encoded
// by itself, so the line breaks separate the results and are not encoded.
int runEncode(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    const bool keepUnreserved = args.has("keep-unreserved");
    const bool asUtf8 = !args.has("gbk");
    if (!args.operands.empty()) {
        std::optional<Text> text = console.argument(spec, "TEXT", args.operands.front());
        if (!text) {
            return kExitUsage;
        }
        console.write(text::urlEncode(*text, keepUnreserved, asUtf8) + "\n");
        return kExitSuccess;
    }
    std::optional<std::string> data = console.readInput();
    if (!data) {
        return kExitFailure;
    }
    const std::vector<std::string_view> lines = inputLines(*data);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Goes to the codec directly so that the messages can name the line, counted from 1.
        LocaleCodec::Decoded decoded = console.codec().toGbk(lines[i]);
        // Ends the run at the first undecodable line; the results of the lines before it have
        // already been written.
        if (!decoded.error.empty()) {
            return console.fail("line " + std::to_string(i + 1) + " of standard input " + decoded.error);
        }
        // A lossy line only earns a warning: its replaced form is still encoded, and the exit code
        // does not change.
        if (decoded.lossy) {
            console.note("velmora-cli encode: warning: line " + std::to_string(i + 1) +
                         " has characters that GBK cannot hold; they were replaced");
        }
        console.write(text::urlEncode(decoded.text, keepUnreserved, asUtf8) + "\n");
    }
    return kExitSuccess;
}

// Checks --start and both markers before it touches standard input, so a mistyped command line
// fails without waiting for data.
int runBetween(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    std::optional<int> start;
    if (args.has("start")) {
        const std::string value = args.value("start");
        // Positions count from 1, so 0 is refused. Without --start the optional stays empty and is
        // handed to textBetween that way.
        start = parseWholeNumber(value, 1, std::numeric_limits<int>::max());
        if (!start) {
            return console.usageError(spec, "--start needs a byte position from 1 up, not '" + value + "'");
        }
    }
    const std::optional<Text> left = markerArgument(spec, args, 0, console);
    if (!left) {
        return kExitUsage;
    }
    const std::optional<Text> right = markerArgument(spec, args, 1, console);
    if (!right) {
        return kExitUsage;
    }
    const std::optional<Text> input = console.readInputText();
    if (!input) {
        return kExitFailure;
    }
    const Text found = text::textBetween(*input, *left, *right, start, args.has("ignore-case"));
    if (found.empty()) {
        // The routine cannot tell a missing marker from adjacent ones; neither can we.
        return console.fail("no text between the markers");
    }
    // The match is GBK and has to pass the codec on its way out; the line break is added
    // separately.
    console.writeText(found);
    console.write("\n");
    return kExitSuccess;
}

// Follows the order of runBetween, markers first and input second, but gathers every match before
// it prints any.
int runAll(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    const std::optional<Text> left = markerArgument(spec, args, 0, console);
    if (!left) {
        return kExitUsage;
    }
    const std::optional<Text> right = markerArgument(spec, args, 1, console);
    if (!right) {
        return kExitUsage;
    }
    const std::optional<Text> input = console.readInputText();
    if (!input) {
        return kExitFailure;
    }
    TextArray results;
    const int count = text::allTextsBetween(*input, *left, *right, results);
    if (args.has("json")) {
        std::string json = "[";
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Each result leaves GBK before it is quoted, since jsonString looks at single bytes.
            // Results a and b print as ["a", "b"] on one line.
            json += (i == 0 ? "" : ", ") + jsonString(console.codec().fromGbk(results[i]));
        }
        console.write(json + "]\n");
    } else {
        for (const Text& result : results) {
            console.writeText(result);
            console.write("\n");
        }
    }
    // Tested after printing, so --json writes [] for an empty result list and the run still fails.
    if (count == 0) {
        return console.fail("no text between the markers");
    }
    return kExitSuccess;
}

// The minimum of zero operands is what opens the standard input path in runEncode.
CommandSpec encodeSpec() {
    return {
        .name = "encode",
        .operands = "[TEXT]",
        .minOperands = 0,
        .maxOperands = 1,
        .summary = "percent-encode TEXT, or each line of stdin, as the search address does",
        .description =
            "Percent-encodes TEXT, or each line of standard input (one output line per input line), the way\n"
            "the program encodes a title for the search address: every byte of the text's UTF-8 form\n"
            "becomes %XX, letters and digits included.",
        .options = {{"keep-unreserved", "", "let letters, digits, '-' and '.' pass unchanged"},
                    {"gbk", "", "encode the GBK bytes instead of the UTF-8 form"}},
    };
}

// Of the options only start carries a value, N; the other two are flags, and runBetween merely
// asks whether they are present.
CommandSpec betweenSpec() {
    return {
        .name = "between",
        .operands = "LEFT RIGHT",
        .minOperands = 2,
        .maxOperands = 2,
        .summary = "print the text between the first LEFT and the next RIGHT in stdin",
        .description =
            "Reads standard input and prints the text between the first occurrence of LEFT and the next\n"
            "occurrence of RIGHT after it. In both markers \"#引号\" stands for a double quote, and\nthe "
            "escapes \\\\ \\\" \\' \\t \\r \\n are expanded. Exits 1 when nothing lies "
            "between them\n(a missing marker and adjacent markers look the same).",
        .options = {{"start", "N", "begin the search for LEFT at byte N of the input (GBK bytes, from 1)"},
                    {"ignore-case", "", "ignore the letter case of ASCII letters"},
                    {"literal", "", "take the markers as typed, without expanding escapes"}},
    };
}

// Offers neither start nor ignore-case, because runAll reads only json and, through
// markerArgument, literal.
CommandSpec allSpec() {
    return {
        .name = "all",
        .operands = "LEFT RIGHT",
        .minOperands = 2,
        .maxOperands = 2,
        .summary = "print every text between LEFT and RIGHT in stdin, one per line",
        .description =
            "Reads standard input and prints every text that stands between LEFT and RIGHT within one line,\n"
            "shortest first and without overlap, one per line in input order. The escapes \\\\ \\\" \\' \\t "
            "\\r \\n\nare expanded in both markers. Exits 1 when nothing is found.",
        .options = {{"literal", "", "take the markers as typed, without expanding escapes"},
                    {"json", "", "print a JSON array of strings instead of lines"}},
    };
}

}  // namespace

// Pairs the spec with its runner. The two are tied by the option names: a name changed in the spec
// has to change in the runner's has and value calls too.
Command encodeCommand() {
    return {encodeSpec(), runEncode};
}
Command betweenCommand() {
    return {betweenSpec(), runBetween};
}
Command allCommand() {
    return {allSpec(), runAll};
}

}  // namespace velmora::cli
