// rule: the portal-rule tester. show prints rule 0, check validates files without a request, test runs a
// rule against its portal (or a recorded run) and prints what every step did.

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "WholeNumber.h"
#include "portals/PortalSearch.h"
#include "portals/RuleCatalogue.h"
#include "rules/BuiltinRule.h"
#include "rules/Fetcher.h"
#include "rules/RuleLoader.h"
#include "rules/RuleRunner.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "text/CodePage.h"

namespace velmora::cli {

namespace {

using Json = nlohmann::json;
using rules::Encoding;

// Values shown in a trace are cut to this many bytes.
constexpr std::size_t kShownBytes = 80;

// A page's text for a terminal: UTF-8 kept, control bytes and invalid sequences as \xNN (CR, LF and
// tab as \r \n \t), so that no page can move the cursor or retitle the window; cut at limit bytes.
std::string shown(const std::string& utf8, std::size_t limit = kShownBytes) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        // The limit counts output bytes and is tested between characters, so the result can pass
        // it: with 79 bytes written and a limit of 80, an ESC byte still goes in as the four
        // characters \x1B, which makes 83, and the dots follow. A text that ends exactly at the
        // limit gets no dots.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give the sequence length: 0xE6 is 1110 0110, and shifted right
        // by 4 it is 0xE, so 3 bytes. A continuation byte met on its own, such as 0x85, fits no
        // pattern and gets 0, which marks it invalid.
        std::size_t length = byte < 0x80           ? 1
                             : (byte >> 5) == 0x6  ? 2
                             : (byte >> 4) == 0xE  ? 3
                             : (byte >> 3) == 0x1E ? 4
                                                   : 0;
        // The size test comes first and the loop runs only while valid holds, so a character cut
        // off at the end of the text is never read past the end.
        bool valid = length > 0 && i + length <= utf8.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        }
        // C1 controls (U+0080..U+009F) act on terminals too.
        if (valid && length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // U+0085, for example, is C2 85. C2 is written as \xC2, and 85, then met on its own in
            // the next round, as \x85.
            valid = false;
        }
        // The backslash is kept out of this branch and doubled below, so that a page's own four
        // characters \x1B, printed as \\x1B, can be told from an escaped ESC byte.
        if (valid && length == 1 && byte >= 0x20 && byte != 0x7F && byte != '\\') {
            out += utf8[i];
        } else if (valid && length > 1) {
            out.append(utf8, i, length);
        } else {
            // After a failure just one byte is consumed, whatever length the lead byte promised,
            // so the scan resumes at the very next byte and a good character there is kept.
            length = 1;
            switch (byte) {
                case '\r':
                    out += "\\r";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                default: {
                    std::array<char, 8> hex{};
                    std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
                    out += hex.data();
                }
            }
        }
        i += length;
    }
    return out;
}

// Texts in a report are in the encoding of the rule's portal, so the rule passed must be the one
// that was run. For a portal that is not GBK the bytes come back unchecked; callers send the
// result through shown or through a JSON dump that replaces invalid bytes.
std::string utf8Of(const rules::Rule& rule, const Text& text) {
    return rule.portal.encoding == Encoding::Gbk ? text::gbkToUtf8(text) : text;
}

// One line per field, used for a step's own fields and for those of its layouts. A count of 5 with
// three values kept reads: title (...): 5 found: "a", "b", "c", ... with the extractor in the
// brackets.
std::string fieldLine(const rules::Rule& rule, const rules::FieldTrace& field) {
    std::string line =
        field.field + " (" + shown(field.extractor, 60) + "): " + std::to_string(field.count) + " found";
    for (std::size_t i = 0; i < field.firstValues.size(); ++i) {
        line += std::string(i == 0 ? ": " : ", ") + "\"" + shown(utf8Of(rule, field.firstValues[i])) + "\"";
    }
    // The report may hold fewer values than were found; the dots say so, and are left out when no
    // value was kept at all.
    if (field.count > field.firstValues.size() && !field.firstValues.empty()) {
        line += ", ...";
    }
    if (field.count == 0 && !field.reason.empty()) {
        line += " (" + field.reason + ")";
    }
    return line;
}

// The trace for people: steps in the order of the report, then candidates, episodes and menu
// counts. Page and rule texts go through shown, with longer limits for addresses and failures,
// which are of little use when cut at 80 bytes. traceJson gives the same run uncut and with the
// menu titles themselves.
std::string traceText(const rules::Rule& rule, const rules::RunReport& report) {
    std::string out = "rule " + rule.portal.id + " (" + shown(rule.portal.name) + "), format " +
                      std::to_string(rule.format) + ", encoding " +
                      (rule.portal.encoding == Encoding::Gbk ? "gbk" : "utf-8") + "\n";
    for (const auto& step : report.steps) {
        out += "step " + shown(step.name) + "\n";
        for (const auto& request : step.requests) {
            std::array<char, 32> ms{};
            std::snprintf(ms.data(), ms.size(), "%.1f", request.milliseconds);
            // A status of 0 stands for a request that got no response, so it is put into words
            // instead of being printed as a number.
            out += "  " + request.method + " " + shown(request.url, 400) + " -> " +
                   (request.status != 0 ? std::to_string(request.status) : std::string("no answer")) + ", " +
                   std::to_string(request.bytes) + " bytes, " + ms.data() + " ms" +
                   (request.charset.empty() ? "" : ", charset " + shown(request.charset, 40)) +
                   (request.failure.empty() ? "" : ": " + shown(request.failure, 200)) + "\n";
        }
        for (const auto& field : step.fields) {
            out += "  " + fieldLine(rule, field) + "\n";
        }
        for (std::size_t i = 0; i < step.layouts.size(); ++i) {
            const auto& layout = step.layouts[i];
            // Layouts are numbered from 1 for the reader, while matchedLayout in the report counts
            // from 0.
            out += "  layout " + std::to_string(i + 1) + " \"" + shown(layout.name) + "\": " +
                   (layout.matched ? "matched, " + std::to_string(layout.rows) + " rows"
                                   : std::string("no match")) +
                   "\n";
            for (const auto& field : layout.fields) {
                out += "    " + fieldLine(rule, field) + "\n";
            }
        }
        if (!step.note.empty()) {
            out += "  nothing found: " + shown(step.note, 300) + "\n";
        }
    }
    out += "candidates: " + std::to_string(report.candidates.size()) + "\n";
    for (std::size_t i = 0; i < report.candidates.size(); ++i) {
        const auto& c = report.candidates[i];
        // Tabs separate the columns. shown turns a tab or line break inside a title into \t or \n,
        // so a page's text cannot add a column or a row; the poster column is there only when
        // there is a poster.
        out += "  " + std::to_string(i + 1) + "\t" + shown(utf8Of(rule, c.title)) + "\t" +
               shown(c.link, 400) + (c.poster.empty() ? "" : "\t" + shown(c.poster, 400)) + "\n";
    }
    out += "episodes: " + std::to_string(report.episodes.rows.size()) + "\n";
    for (const auto& row : report.episodes.rows) {
        out += "  " + shown(utf8Of(rule, row.label)) + "\t" + shown(utf8Of(rule, row.address), 400) + "\n";
    }
    for (const auto& [group, titles] : report.menu) {
        out += "menu " + shown(utf8Of(rule, group)) + ": " + std::to_string(titles.size()) + " titles\n";
    }
    return out;
}

Json fieldJson(const rules::Rule& rule, const rules::FieldTrace& field) {
    // Starts as an array because a default-constructed Json is null: a field without values then
    // prints [] and not null. The other lists in this file are set up the same way.
    Json values = Json::array();
    for (const auto& value : field.firstValues) {
        values.push_back(utf8Of(rule, value));
    }
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
    // arrays.
    return {{"field", field.field},
            {"extractor", field.extractor},
            {"count", field.count},
            {"values", values},
            {"reason", field.reason}};
}

// The trace for scripts. Values are not passed through shown, so nothing is cut or written as
// \xNN; control characters are left to the JSON escaping.
std::string traceJson(const rules::Rule& rule, const rules::RunReport& report) {
    Json steps = Json::array();
    for (const auto& step : report.steps) {
        Json requests = Json::array();
        for (const auto& r : step.requests) {
            requests.push_back({{"method", r.method},
                                {"url", r.url},
                                {"status", r.status},
                                {"bytes", r.bytes},
                                {"ms", r.milliseconds},
                                {"charset", r.charset},
                                {"failure", r.failure}});
        }
        Json fields = Json::array();
        for (const auto& f : step.fields) {
            fields.push_back(fieldJson(rule, f));
        }
        Json layouts = Json::array();
        for (const auto& layout : step.layouts) {
            Json layoutFields = Json::array();
            for (const auto& f : layout.fields) {
                layoutFields.push_back(fieldJson(rule, f));
            }
            layouts.push_back({{"name", layout.name},
                               {"matched", layout.matched},
                               {"rows", layout.rows},
                               {"fields", layoutFields}});
        }
        steps.push_back({{"name", step.name},
                         {"requests", requests},
                         {"fields", fields},
                         {"layouts", layouts},
                         {"note", step.note}});
    }
    Json candidates = Json::array();
    for (const auto& c : report.candidates) {
        candidates.push_back({{"title", utf8Of(rule, c.title)}, {"link", c.link}, {"poster", c.poster}});
    }
    Json rows = Json::array();
    for (const auto& row : report.episodes.rows) {
        rows.push_back({{"label", utf8Of(rule, row.label)}, {"address", utf8Of(rule, row.address)}});
    }
    Json menu = Json::array();
    for (const auto& [group, titles] : report.menu) {
        Json list = Json::array();
        for (const auto& title : titles) {
            list.push_back(utf8Of(rule, title));
        }
        menu.push_back({{"group", utf8Of(rule, group)}, {"titles", list}});
    }
    // The library's default object type sorts its keys, so the output runs from candidates to
    // steps whatever the order here. matched_layout is the layout's name, looked up by index in
    // the rule that was run, or null when the index is negative because no layout matched.
    const Json out = {{"rule", rule.portal.id},
                      {"steps", steps},
                      {"candidates", candidates},
                      {"matched_layout", report.episodes.matchedLayout >= 0
                                             ? Json(rule.layouts[report.episodes.matchedLayout].name)
                                             : Json(nullptr)},
                      {"episodes", rows},
                      {"menu", menu}};
    // Invalid UTF-8 from a page becomes U+FFFD rather than failing the output.
    return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The settings are read anew on each call, and the environment goes in through environmentLookup,
// so the hosts are those in effect for this run.
hosts::HostConfig currentHosts() {
    return settings::effectiveSettings(settings::environmentLookup).values.hosts;
}

// Runs the whole discovery each time, as nothing is cached here. Every lookup by id goes through
// it, so rule check with three ids searches three times.
std::vector<portals::FoundRule> discovered() {
    return portals::discoverRules(portals::programRuleSources(settings::environmentLookup), currentHosts());
}

// The file of the rule that wins for id; empty when no loaded rule has that id.
std::string winningFile(const std::string& id) {
    for (const portals::FoundRule& rule : discovered()) {
        // A winner that has no file, as a built-in rule, gives an empty string too, which callers
        // cannot tell from no match. Both callers therefore deal with kBuiltinId before they ask.
        if (rule.wins && rule.id == id) {
            return rule.file;
        }
    }
    return {};
}

// FILE, "builtin" for rule 0 with the hosts of the settings in effect, or the id of a rule found (the
// one that wins). file is set to the file read.
rules::LoadedRule loadNamed(const std::string& name, std::string* file = nullptr) {
    // Tested before the file system, so a file called like the built-in id has to be given with a
    // path, as ./NAME. file is left untouched in this case.
    if (name == portals::kBuiltinId) {
        return rules::loadRule(rules::builtinRuleText(currentHosts()), "builtin");
    }
    std::string path = name;
    std::error_code code;
    // A name with a slash or ending in .toml is always a path, and so is one that exists in the
    // current folder; only what remains is looked up as an id. The error_code overload keeps
    // exists from throwing; on an error it returns false and the name is tried as an id.
    if (name.find('/') == std::string::npos && !name.ends_with(".toml") &&
        !std::filesystem::exists(name, code)) {
        if (std::string found = winningFile(name); !found.empty()) {
            path = std::move(found);
        }
    }
    if (file != nullptr) {
        *file = path;
    }
    // When no rule has that id, path is still the name as typed, so the failed load is reported
    // like that of any other file.
    return rules::loadRuleFile(path);
}

const char* originName(portals::Origin origin) {
    switch (origin) {
        case portals::Origin::Builtin:
            return "built-in";
        case portals::Origin::Installed:
            return "installed";
        case portals::Origin::User:
            return "user";
    }
    // Reached only by a value outside the three enumerators.
    return "";
}

// Prints every rule discovery returned, those that did not load or are overridden included, with
// the reasons indented below them. The JSON form has the same facts, with loaded and wins as
// separate booleans.
int list(const ParsedArguments& args, Console& console) {
    const std::vector<portals::FoundRule> found = discovered();
    if (args.has("json")) {
        Json rules = Json::array();
        for (const portals::FoundRule& rule : found) {
            Json errors = Json::array();
            for (const auto& error : rule.errors) {
                errors.push_back(error.located());
            }
            rules.push_back({{"id", rule.id},
                             {"name", rule.name},
                             {"file", rule.file.empty() ? Json(nullptr) : Json(rule.file)},
                             {"origin", originName(rule.origin)},
                             {"loaded", rule.loaded()},
                             {"wins", rule.wins},
                             {"errors", errors}});
        }
        console.writeUtf8(rules.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
    } else {
        for (const portals::FoundRule& rule : found) {
            // The last column joins two flags: a rule that wins is "used", one that loaded but
            // lost its id to another is "overridden", and one that did not load has "-". Tabs
            // inside a name are escaped by shown, so the columns stay countable.
            std::string line = shown(rule.id, 40) + "\t" + shown(rule.name, 200) + "\t" +
                               (rule.file.empty() ? std::string("(built-in)") : shown(rule.file, 1000)) +
                               "\t" + (rule.loaded() ? "loaded" : "not loaded") + "\t" +
                               (rule.wins       ? "used"
                                : rule.loaded() ? "overridden"
                                                : "-") +
                               "\n";
            for (const auto& error : rule.errors) {
                line += "  " + shown(error.located(), 1000) + "\n";
            }
            console.writeUtf8(line);
        }
    }
    return console.outputOk() ? kExitSuccess : console.fail("cannot write to stdout");
}

// Loads each operand without running it. A failing file does not stop the loop, so one call
// reports on all of them, and a single error is enough for a failing exit status.
int check(const ParsedArguments& args, Console& console) {
    int status = kExitSuccess;
    // Starts at 1 because operand 0 is the word check itself.
    for (std::size_t i = 1; i < args.operands.size(); ++i) {
        const rules::LoadedRule loaded = loadNamed(args.operands[i]);
        for (const auto& error : loaded.errors) {
            console.note(shown(error.located(), 1000));
            status = kExitFailure;
        }
        if (loaded.rule) {
            console.write(args.operands[i] + ": ok (" + loaded.rule->portal.id + ", " +
                          std::to_string(loaded.rule->layouts.size()) + " layouts, " +
                          std::to_string(loaded.rule->menu.size()) + " menu lists)\n");
        }
    }
    // A failed write outranks the result of the check: a caller must not take lost output for a
    // pass.
    return console.outputOk() ? status : console.fail("cannot write to stdout");
}

// The order matters throughout: usage is checked first, then recording and rule are loaded, hosts
// are overridden, the fetcher is chosen, and only then does the rule run. Owners are declared
// before what refers to them (replay and network, then recorder, then runner), so destruction in
// reverse order leaves no dangling reference.
int test(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    if (args.operands.size() != 2) {
        return console.usageError(spec, "rule test takes one FILE");
    }
    // Without --title the recording has to supply one, so from here on either --title is given or
    // replay will be opened.
    if (!args.has("title") && !args.has("fixtures")) {
        return console.usageError(spec, "rule test needs --title");
    }
    if (args.has("record") && args.has("fixtures")) {
        return console.usageError(spec, "--record and --fixtures exclude each other");
    }
    std::unique_ptr<rules::ReplayFetcher> replay;
    if (args.has("fixtures")) {
        std::string why;
        replay = rules::ReplayFetcher::open(args.value("fixtures"), why);
        if (!replay) {
            return console.fail(shown(why, 1000));
        }
    }
    // A replay searches the recorded title unless told otherwise.
    const std::string titleArgument = args.has("title") ? args.value("title") : replay->title();
    const std::optional<Text> title = console.argument(spec, "--title", titleArgument);
    if (!title) {
        return kExitUsage;
    }
    // Counts from 1, like the candidate numbers in the trace, so the default reads the first
    // candidate's title page.
    std::size_t pick = 1;
    if (args.has("pick")) {
        const auto number = parseWholeNumber(args.value("pick"), 1, 1000);
        if (!number) {
            return console.usageError(spec, "--pick is a number from 1 to 1000");
        }
        pick = static_cast<std::size_t>(*number);
    }
    // Stays empty for the built-in rule, for which loadNamed reads no file; there is then no
    // fixtures folder to look in and the findings below stay empty.
    std::string file;
    rules::LoadedRule loaded = loadNamed(args.operands[1], &file);
    for (const auto& error : loaded.errors) {
        console.note(shown(error.located(), 1000));
    }
    // Everything below dereferences loaded.rule, so a rule that did not load ends here, with its
    // errors already noted.
    if (!loaded.rule) {
        return kExitFailure;
    }
    // What the rule's own recorded run found, to tell a changed page from a portal without the title;
    // read before --host moves the rule away from the hosts it was recorded on.
    const portals::FixtureFindings fixtures =
        file.empty()
            ? portals::FixtureFindings{}
            : portals::fixtureFindings(*loaded.rule, portals::fixturesFolder(file, loaded.rule->portal.id));
    // A replay points the hosts where the recording had them; --host goes over that.
    std::map<std::string, std::string> hosts =
        replay ? replay->hosts() : std::map<std::string, std::string>();
    for (const auto& value : args.values("host")) {
        // The first equals sign splits the value: main=localhost:8080 gives the name main and the
        // host localhost:8080. Since the entry is assigned, a later --host for the same name
        // replaces an earlier one, just as any of them replaces the recording's.
        const std::size_t equals = value.find('=');
        if (equals == std::string::npos) {
            return console.usageError(spec, "--host takes NAME=HOST[:PORT]");
        }
        hosts[value.substr(0, equals)] = value.substr(equals + 1);
    }
    // An empty string means success. It has to happen before the run and before describeRun, which
    // stores the rule's hosts as they are after this step.
    if (const std::string why = rules::overrideHosts(*loaded.rule, hosts); !why.empty()) {
        return console.usageError(spec, "--host: " + why);
    }

    std::unique_ptr<rules::Fetcher> network;
    // Points to whichever fetcher is in use and owns nothing; replay, network or recorder does.
    rules::Fetcher* fetcher = nullptr;
    if (replay) {
        fetcher = replay.get();
    } else {
        network = rules::networkFetcher();
        fetcher = network.get();
    }
    std::unique_ptr<rules::RecordingFetcher> recorder;
    // The recorder wraps the fetcher chosen above and takes its place. --fixtures is ruled out
    // together with --record, so the wrapped one is the network fetcher and --title is known to be
    // given, which is why describeRun can use the argument directly.
    if (args.has("record")) {
        recorder = std::make_unique<rules::RecordingFetcher>(*fetcher, args.value("record"));
        recorder->describeRun(args.value("title"), loaded.rule->hosts);
        fetcher = recorder.get();
    }

    rules::RuleRunner runner(*loaded.rule, *fetcher);
    // menu is set so that the menu lists are read in the same run; their results count for the
    // exit status below.
    rules::RunReport report = runner.run({.title = *title, .pick = pick, .menu = true});
    for (rules::StepTrace& step : report.steps) {
        // Compares each step with what the rule's fixtures found and puts a suspected page change
        // in front of the step's own note, which is kept after a semicolon. It has to come before
        // the output, as both trace forms print the note.
        if (const std::string changed = portals::changedStep(step, fixtures); !changed.empty()) {
            step.note = "the portal's page seems to have changed (" + changed +
                        "); the rule's fixtures found " + "something here" +
                        (step.note.empty() ? "" : "; " + step.note);
        }
    }
    // Saved before the trace is written, so a recording that cannot be stored ends the command
    // with that reason and without a trace.
    if (recorder) {
        std::string why;
        if (!recorder->save(why)) {
            return console.fail(why);
        }
    }
    console.writeUtf8(args.has("json") ? traceJson(*loaded.rule, report) : traceText(*loaded.rule, report));
    if (!console.outputOk()) {
        return console.fail("cannot write the trace to stdout");
    }
    // The trace is printed either way; only the exit status tells a full run from a partial one. A
    // rule without menu lists is not held back by the loop, but one empty list among several makes
    // the run fail.
    bool complete = !report.candidates.empty() && !report.episodes.rows.empty();
    for (const auto& [group, titles] : report.menu) {
        complete = complete && !titles.empty();
    }
    return complete ? kExitSuccess : kExitFailure;
}

// Dispatches on the first operand. The operand count of each action is tested here or in the
// action, since the range in ruleCommand covers all actions together.
int runRule(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    // front() relies on minOperands being 1 in ruleCommand; with no operand it would read from an
    // empty vector.
    const std::string& action = args.operands.front();
    if (action == "show") {
        if (args.operands.size() != 2) {
            return console.usageError(spec, "rule show takes one ID");
        }
        // The built-in rule has no file to print, so its text is generated with the hosts now in
        // effect.
        if (args.operands[1] == portals::kBuiltinId) {
            console.write(rules::builtinRuleText(currentHosts()));
            return console.outputOk() ? kExitSuccess : console.fail("cannot write to stdout");
        }
        const std::string file = winningFile(args.operands[1]);
        if (file.empty()) {
            return console.fail("no rule with the id \"" + shown(args.operands[1], 40) +
                                "\" was found (see rule list)");
        }
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration. The file is printed as it stands, without being loaded as a rule,
        // so comments and layout survive for copying.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.size() > rules::kMaxRuleBytes) {
            return console.fail(file + " is larger than a rule may be");
        }
        console.writeUtf8(text);
        return console.outputOk() ? kExitSuccess : console.fail("cannot write to stdout");
    }
    if (action == "list") {
        return list(args, console);
    }
    if (action == "check") {
        if (args.operands.size() < 2) {
            return console.usageError(spec, "rule check takes one or more FILEs");
        }
        return check(args, console);
    }
    if (action == "test") {
        return test(spec, args, console);
    }
    return console.usageError(
        spec, "the actions are list, show, check and test, not \"" + shown(action, 40) + "\"");
}

}  // namespace

// The operand limits count the action word too: at most 64 leaves room for 63 files after check.
// The final true on the host option goes with its being given several times, which test reads
// through args.values.
Command ruleCommand() {
    return {
        {
            .name = "rule",
            .operands = "list | show ID | check FILE... | test FILE",
            .minOperands = 1,
            .maxOperands = 64,
            .summary = "show, check or test portal rule files",
            .description =
                "Portal rules (docs/rules.md) tell Velmora how to search a portal and read its pages.\n"
                "  rule list              every rule found: id, name, file (or built-in), whether it\n"
                "                         loaded (else why, as FILE:LINE:COLUMN), which one is used per id\n"
                "                         (the user's own in ~/.config/velmora/portals/ over an installed "
                "one)\n"
                "  rule show ID           print the rule used for ID (builtin: rule 0 with the hosts in\n"
                "                         effect), to copy into ~/.config/velmora/portals/ and fix\n"
                "  rule check FILE...     load each file without any request; exit 0, or every problem\n"
                "                         as FILE:LINE:COLUMN: reason and exit 1\n"
                "  rule test FILE         run the search for --title, the first (or --pick N) candidate's\n"
                "                         title page and the menu lists, and print each step: requests\n"
                "                         (address, status, bytes, time), what each field found, which\n"
                "                         layout matched and, where nothing was found, why. Exit 0 when\n"
                "                         the search, the episodes and every menu list found something.\n"
                "FILE may be \"builtin\" or a rule's id. --record DIR keeps every response of the run with "
                "its title and\n"
                "hosts; --fixtures DIR replays one with no network (its title and hosts unless --title or\n"
                "--host say otherwise), so that a rule can carry its own test.",
            .options = {{"title", "T", "rule test: the title to search for"},
                        {"json", "", "rule list, rule test: print JSON"},
                        {"pick", "N", "rule test: read the N-th candidate's title page (default 1)"},
                        {"host", "NAME=HOST", "rule test: point the declared host NAME at HOST[:PORT]", true},
                        {"record", "DIR", "rule test: save every response in DIR"},
                        {"fixtures", "DIR", "rule test: answer from the recording in DIR, no network"}},
        },
        runRule,
    };
}

}  // namespace velmora::cli
