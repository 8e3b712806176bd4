/*
 * Loads the settings file, lays environment hosts over it and writes changes back. Loading goes
 * from text to a TOML table to checked values; a bad entry is skipped and reported, while a file
 * that cannot be read or parsed yields the defaults and a state that maySave refuses. Saving
 * checks the new values first, then reads the file again and edits that fresh table. Environment
 * hosts go into a copy, which keeps them apart from what came out of the file. Problems are kept
 * as data with a line number, and describeProblem turns the first into a sentence.
 */
#include "settings/SettingsFile.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include <toml++/toml.h>

#include "base/Log.h"
#include "base/TomlNesting.h"
#include "settings/WholeFile.h"

namespace velmora::settings {

namespace {

int findKey(std::string_view table, std::string_view name) {
    for (int key = 0; key < kKeyCount; ++key) {
        const KeySpec& spec = keys().at(static_cast<std::size_t>(key));
        if (spec.table == table && spec.name == name) {
            return key;
        }
    }
    return -1;
}

bool isKnownTable(std::string_view table) {
    // The two tables without a KeySpec are named by hand. A file with keys = 3 fails the is_table
    // test in readKeys, comes here, and is then told that it should be a table instead of being
    // called unknown.
    return table == "keys" || table == "portals" ||
           std::any_of(keys().begin(), keys().end(),
                       [table](const KeySpec& spec) { return spec.table == table; });
}

// The node as a value of the kind it holds, nullopt for kinds no key takes (floats, arrays, dates...).
std::optional<Value> nodeValue(const toml::node& node) {
    if (const auto* text = node.as_string()) {
        return Value(text->get());
    }
    if (const auto* flag = node.as_boolean()) {
        return Value(flag->get());
    }
    if (const auto* number = node.as_integer()) {
        const std::int64_t n = number->get();
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
            return Value(static_cast<int>(n));
        }
        // Too large or too small, a number becomes the largest int, which is above kMaxCountdown
        // and so gets refused: 3000000000 becomes 2147483647. A plain cast could wrap round to a
        // value inside 0 to 60, as 4294967301 would to 5.
        return Value(std::numeric_limits<int>::max());
    }
    return std::nullopt;
}

// What problemWith reports for a value of the wrong kind.
Value wrongKind(int key) {
    // The value returned must fail the type test and not a later one. An empty string for a host
    // would be reported as an empty host; false makes problemWith ask for quoted text.
    return keys().at(static_cast<std::size_t>(key)).kind == KeyKind::Host ? Value(false)
                                                                          : Value(std::string());
}

// table decides: without a value parsing failed and syntaxError says where, with one syntaxError
// is left at its default. An empty file still gives a table, one with no entries.
struct Parsed {
    std::optional<toml::table> table{};
    FileProblem syntaxError{};
};

Parsed parse(const std::string& text, const std::string& path) {
    // Runs before toml::parse, so that text found to be nested deeper than kMaxNesting does not
    // reach the parser.
    if (const auto deep = base::tomlNestedTooDeep(text, kMaxNesting)) {
        return {.syntaxError = {.line = deep->line,
                                .what = "键或值的层次太深（超过 " + std::to_string(kMaxNesting) + " 层）"}};
    }
    try {
        return {.table = toml::parse(text, path)};
    } catch (const toml::parse_error& error) {
        return {.syntaxError = {.line = static_cast<int>(error.source().begin.line),
                                .what = "TOML 格式有误（" + std::string(error.description()) + "）"}};
    }
}

int lineOf(const toml::source_region& where) {
    return static_cast<int>(where.begin.line);
}

// The [keys] table: each entry a key name or an array of them, replacing that command's keys. A bad
// entry is reported and its command keeps its default keys.
void readKeyBindings(const toml::table& table, KeyBindings& bindings, std::vector<FileProblem>& problems) {
    constexpr std::size_t kMostKeys = 4;
    // toml++ keeps a table sorted by key, so entries are met in the order of their names and not
    // of their lines. If next_episode and stop both ask for X, stop comes later and gets it.
    for (const auto& [name, node] : table) {
        const std::string path = "keys." + std::string(name.str());
        const KeyCommand command = keyCommandNamed(name.str());
        if (command == KeyCommand::None) {
            problems.push_back({lineOf(name.source()), "未知的键「" + path + "」"});
            continue;
        }
        if (!keyCommandRow(command).rebindable) {
            problems.push_back(
                {lineOf(name.source()), "「" + path + "」不能改：播放页面自己要收到 F 才能全屏"});
            continue;
        }
        std::vector<const toml::node*> entries;
        if (const auto* list = node.as_array()) {
            for (const toml::node& entry : *list) {
                entries.push_back(&entry);
            }
        } else {
            entries.push_back(&node);
        }
        std::vector<KeyChord> chords;
        std::optional<std::string> problem;
        if (entries.empty() || entries.size() > kMostKeys) {
            problem = "应为一到四个按键";
        }
        for (const toml::node* entry : entries) {
            if (problem) {
                break;
            }
            const auto* text = entry->as_string();
            std::optional<KeyChord> chord = text != nullptr ? parseKeyChord(text->get()) : std::nullopt;
            if (!chord) {
                problem = text != nullptr ? "不是能用的按键（如 \"Right\"、\"Shift+N\"、\"Ctrl+[\"）"
                                          : "应为按键名，如 \"Right\"";
            } else {
                chords.push_back(std::move(*chord));
            }
        }
        // bindings is still untouched by this entry: one bad key in the list drops the whole
        // entry, the good keys in it too.
        if (problem) {
            problems.push_back({lineOf(node.source()), "「" + path + "」" + *problem});
            continue;
        }
        // A key the entry claims leaves any other command: the file's entry wins over a default, and a
        // later entry over an earlier one.
        for (std::vector<KeyChord>& other : bindings) {
            // With next_episode = "S" this takes S from stop, which is left with no key unless its
            // own entry names another; the assignment after the loop then replaces N and Shift+N.
            std::erase_if(other, [&chords](const KeyChord& chord) {
                return std::find(chords.begin(), chords.end(), chord) != chords.end();
            });
        }
        bindings.at(static_cast<std::size_t>(command) - 1) = std::move(chords);
    }
}

// The [portals] table: order and disabled, each an array of rule ids. A bad entry is reported and
// left out; a bad list leaves the default (empty).
void readPortalChoice(const toml::table& table, PortalChoice& choice, std::vector<FileProblem>& problems) {
    for (const auto& [name, node] : table) {
        const std::string path = "portals." + std::string(name.str());
        std::vector<std::string>* list = name.str() == "order"      ? &choice.order
                                         : name.str() == "disabled" ? &choice.disabled
                                                                    : nullptr;
        if (list == nullptr) {
            problems.push_back({lineOf(name.source()), "未知的键「" + path + "」"});
            continue;
        }
        const auto* array = node.as_array();
        if (array == nullptr || array->size() > kMaxPortalIds) {
            problems.push_back({lineOf(node.source()), "「" + path + "」应为网站 id 的数组（至多 " +
                                                           std::to_string(kMaxPortalIds) + " 个）"});
            continue;
        }
        for (const toml::node& entry : *array) {
            const auto* id = entry.as_string();
            if (id == nullptr || !isPortalId(id->get())) {
                problems.push_back({lineOf(entry.source()),
                                    "「" + path + "」里有一项不是网站 id（小写字母、数字、_ 和 -）"});
                continue;
            }
            // A repeated id is dropped without a report and keeps its first place: ["a", "b", "a"]
            // gives a, b.
            if (std::find(list->begin(), list->end(), id->get()) == list->end()) {
                list->push_back(id->get());
            }
        }
    }
}

// loaded comes in holding the defaults, and a value is overwritten only once its entry has passed,
// so a key of keys() that is absent or refused keeps its default.
void readKeys(const toml::table& root, LoadedSettings& loaded) {
    std::vector<FileProblem> problems;
    for (const auto& [tableName, tableNode] : root) {
        if (tableName.str() == "keys" && tableNode.is_table()) {
            readKeyBindings(*tableNode.as_table(), loaded.values.keys, problems);
            continue;
        }
        if (tableName.str() == "portals" && tableNode.is_table()) {
            readPortalChoice(*tableNode.as_table(), loaded.values.portals, problems);
            continue;
        }
        if (!isKnownTable(tableName.str())) {
            problems.push_back(
                {lineOf(tableName.source()), "未知的表或键「" + std::string(tableName.str()) + "」"});
            continue;
        }
        const toml::table* table = tableNode.as_table();
        if (table == nullptr) {
            problems.push_back(
                {lineOf(tableName.source()), "「" + std::string(tableName.str()) + "」应为表"});
            continue;
        }
        for (const auto& [name, node] : *table) {
            const std::string path = std::string(tableName.str()) + "." + std::string(name.str());
            const int key = findKey(tableName.str(), name.str());
            if (key < 0) {
                problems.push_back({lineOf(name.source()), "未知的键「" + path + "」"});
                continue;
            }
            const Value value = nodeValue(node).value_or(wrongKind(key));
            if (const auto problem = problemWith(key, value)) {
                problems.push_back({lineOf(node.source()), "「" + path + "」" + *problem});
                const auto* text = node.as_string();
                // The refused value is kept by key as well, with its text when it was a string;
                // problems is local and only its earliest entry outlives this call.
                loaded.refused.at(static_cast<std::size_t>(key)) = RefusedValue{
                    .line = lineOf(node.source()),
                    .why = *problem,
                    .text = text != nullptr ? std::optional<std::string>(text->get()) : std::nullopt};
                continue;
            }
            setValue(loaded.values, key, value);
            loaded.sources.at(static_cast<std::size_t>(key)) = Source::File;
        }
    }
    // The tables are walked in name order, so the problem nearest the top of the file has to be
    // searched for. With no problems min_element returns end().
    const auto first =
        std::min_element(problems.begin(), problems.end(),
                         [](const FileProblem& a, const FileProblem& b) { return a.line < b.line; });
    if (first != problems.end()) {
        loaded.firstProblem = *first;
    }
}

}  // namespace

LoadedSettings loadSettings(const std::string& path) {
    const FileText file = readWholeFile(path);
    if (file.status == FileStatus::Missing) {
        return {.path = path};
    }
    if (file.status == FileStatus::Unreadable) {
        LoadedSettings loaded{.path = path, .state = FileState::Unreadable};
        loaded.firstProblem = FileProblem{.line = 0, .what = "读不出（" + file.error + "）"};
        base::logWarning(base::LogArea::Settings, path + ": cannot be read: " + file.error);
        return loaded;
    }
    return settingsFromText(file.text, path);
}

LoadedSettings settingsFromText(const std::string& text, const std::string& path) {
    LoadedSettings loaded{.path = path};
    Parsed parsed = parse(text, path);
    if (!parsed.table) {
        loaded.state = FileState::Malformed;
        loaded.firstProblem = parsed.syntaxError;
        base::logWarning(base::LogArea::Settings, path + ":" + std::to_string(parsed.syntaxError.line) +
                                                      ": not valid TOML; the defaults are used");
        return loaded;
    }
    // Set even if readKeys skips entries: the text did parse, so a later save can work from what
    // it holds.
    loaded.state = FileState::Read;
    readKeys(*parsed.table, loaded);
    if (loaded.firstProblem) {
        base::logWarning(base::LogArea::Settings, path + ":" + std::to_string(loaded.firstProblem->line) +
                                                      ": a key was skipped: " + loaded.firstProblem->what);
    }
    return loaded;
}

// In the two refused states the file's content could not be taken in, and writing settings over it
// would lose that content.
bool maySave(FileState state) {
    return state == FileState::Missing || state == FileState::Read;
}

// Keys still at their defaults are included, while the [keys] and [portals] tables are not, since
// they have no key number.
Changes everyKey(const Settings& values) {
    Changes changes;
    for (int key = 0; key < kKeyCount; ++key) {
        changes.push_back({key, valueOf(values, key)});
    }
    return changes;
}

namespace {

// Reads the file as it is now, lets edit change its table and writes it back through a temporary file:
// whatever else it holds (another program's save meanwhile, keys written by hand) stays.
std::optional<std::string> rewrite(const std::string& path, const std::function<void(toml::table&)>& edit) {
    const FileText file = readWholeFile(path);
    if (file.status == FileStatus::Unreadable) {
        return "设置文件 " + path + " 读不出（" + file.error + "），不会改写它";
    }
    // Stays empty when the file is missing, so the edit then builds the first file from nothing.
    toml::table root;
    if (file.status == FileStatus::Read) {
        Parsed parsed = parse(file.text, path);
        if (!parsed.table) {
            return "设置文件 " + path + " 第 " + std::to_string(parsed.syntaxError.line) +
                   " 行 TOML 格式有误，不会改写它；请先改正或移走它";
        }
        root = std::move(*parsed.table);
    }
    edit(root);
    std::ostringstream out;
    // toml++ prints the whole table in its own layout, so entries the edit did not touch keep
    // their values but not their spacing or order.
    out << root << '\n';
    if (auto error = replaceFile(path, out.str())) {
        base::logWarning(base::LogArea::Settings, path + ": not saved: " + *error);
        return "保存失败：" + *error;
    }
    return std::nullopt;
}

toml::table& tableIn(toml::table& root, std::string_view name) {
    toml::node* node = root.get(name);
    // A value of another type under this name, such as hosts = 3, is replaced by an empty table; a
    // table that is there is reused with its other entries.
    if (node == nullptr || !node->is_table()) {
        root.insert_or_assign(name, toml::table{});
        // Fetched again because the old pointer is null or belongs to the value just replaced.
        node = root.get(name);
    }
    return *node->as_table();
}

}  // namespace

std::optional<std::string> saveChanges(const std::string& path, const Changes& changes) {
    // The whole list is checked before the file is opened, so one bad value means that none is
    // written. The range test comes before problemWith, whose at() throws for a number outside the
    // table.
    for (const Change& change : changes) {
        if (change.key < 0 || change.key >= kKeyCount) {
            return "no such key";
        }
        if (const auto problem = problemWith(change.key, change.value)) {
            return keyPath(change.key) + " " + *problem;
        }
    }
    // Read again now: the file may have changed since it was shown, and what it holds now is what must
    // be kept.
    return rewrite(path, [&changes](toml::table& root) {
        for (const Change& change : changes) {
            const KeySpec& spec = keys().at(static_cast<std::size_t>(change.key));
            toml::table& table = tableIn(root, spec.table);
            // visit hands over the string, bool or int itself, so each lands in the file as its
            // own TOML type. When a key occurs twice in changes, the last value stays.
            std::visit([&table, &spec](const auto& v) { table.insert_or_assign(spec.name, v); },
                       change.value);
        }
    });
}

std::optional<std::string> savePortals(const std::string& path, const PortalChoice& choice) {
    for (const auto* list : {&choice.order, &choice.disabled}) {
        // Applies the same limits as readPortalChoice, so a list saved here is read back without a
        // complaint.
        if (list->size() > kMaxPortalIds || !std::all_of(list->begin(), list->end(), isPortalId)) {
            return "portals: not a list of portal ids";
        }
    }
    return rewrite(path, [&choice](toml::table& root) {
        toml::table& table = tableIn(root, "portals");
        // Both lists are written even when empty; that is how a cleared list replaces the one in
        // the file.
        for (const auto& [name, list] :
             {std::pair{"order", &choice.order}, std::pair{"disabled", &choice.disabled}}) {
            toml::array ids;
            for (const std::string& id : *list) {
                ids.push_back(id);
            }
            table.insert_or_assign(name, std::move(ids));
        }
    });
}

// Hosts are written as values holds them, so passing the values from withEnvironment would put
// environment hosts into the file.
std::optional<std::string> saveSettings(const std::string& path, const Settings& values) {
    return saveChanges(path, everyKey(values));
}

EffectiveSettings withEnvironment(const Settings& fileValues,
                                  const std::array<Source, kKeyCount>& fileSources, const Lookup& lookup) {
    EffectiveSettings effective{.values = fileValues, .sources = fileSources};
    std::array<bool, hosts::kHostCount> overridden{};
    effective.values.hosts = hosts::hostConfigFrom(lookup, fileValues.hosts, &overridden);
    // Host numbers and key numbers are the same for the hosts, so one index serves overridden and
    // sources. The keys after them keep the source the file gave.
    for (int key = 0; key < hosts::kHostCount; ++key) {
        if (overridden.at(static_cast<std::size_t>(key))) {
            effective.sources.at(static_cast<std::size_t>(key)) = Source::Environment;
        }
    }
    return effective;
}

EffectiveSettings withEnvironment(const LoadedSettings& loaded, const Lookup& lookup) {
    return withEnvironment(loaded.values, loaded.sources, lookup);
}

// Keeps only values and sources: the file's state and first problem are dropped here, so a caller
// that needs them has to call loadSettings itself.
EffectiveSettings effectiveSettings(const Lookup& lookup) {
    return withEnvironment(loadSettings(settingsFilePath(lookup)), lookup);
}

std::string describeProblem(const LoadedSettings& loaded) {
    if (!loaded.firstProblem) {
        return {};
    }
    const FileProblem& problem = *loaded.firstProblem;
    std::string text = "设置文件 " + loaded.path;
    if (problem.line > 0) {
        text += " 第 " + std::to_string(problem.line) + " 行";
    }
    text += "：" + problem.what;
    // The ending follows the state: Read means an entry was skipped and the others count, while
    // Unreadable and Malformed mean that nothing from the file is in use.
    text += maySave(loaded.state) ? "，已忽略这一项，用默认值" : "，本次全用默认值，不会改写这个文件";
    return text;
}

}  // namespace velmora::settings
