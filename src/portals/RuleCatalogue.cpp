/*
 * Builds the list of portal rules and decides which one serves each id. ruleFolders and the
 * environment give the sources. discoverRules turns them into one vector: it loads the files,
 * applies host overrides, then marks a winner per id, and this order matters because the winner
 * step skips entries without a rule. The other queries read that vector and hand out pointers into
 * it, so it must outlive their results and must not be resized meanwhile. A file that fails to
 * load stays an entry with errors and no rule, so it can be reported without stopping the others.
 */
#include "portals/RuleCatalogue.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/Log.h"
#include "rules/BuiltinRule.h"
#include "rules/RuleRunner.h"

namespace velmora::portals {

namespace {

namespace fs = std::filesystem;

// The error code overload keeps an unreadable or missing path from throwing; it simply counts as
// no folder. An empty path, as the user folder has when there is no settings file, is refused
// before the file system is asked.
bool isFolder(const fs::path& path) {
    std::error_code code;
    return !path.empty() && fs::is_directory(path, code);
}

// The *.toml files of folder, by name; at most kMaxRulesPerFolder. Anything that is not a regular file
// (a folder, a FIFO, a device) is left for the loader to refuse by its kind.
std::vector<fs::path> ruleFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code code;
    // A folder that cannot be opened sets code, so the loop ends at once and the result is empty.
    // An error midway keeps the files gathered so far.
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        if (it->path().extension() == ".toml") {
            files.push_back(it->path());
        }
        // Directory order is arbitrary, so more than the limit is gathered before sorting, yet a
        // huge folder must not be held whole. With a limit of 200 the scan stops at the 801st
        // match.
        if (files.size() > kMaxRulesPerFolder * 4) {
            break;
        }
    }
    // Sorting makes the order the same on every run. It also settles which of two files with the
    // same id comes first, and so which one wins within a folder.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxRulesPerFolder) {
        base::logWarning(base::LogArea::Settings, "more than " + std::to_string(kMaxRulesPerFolder) +
                                                      " rule files in " + folder.string() +
                                                      "; the rest are not read");
        files.resize(kMaxRulesPerFolder);
    }
    return files;
}

// "id.name=host:port" pairs, separated by ';' or ','.
std::map<std::string, std::map<std::string, std::string>> parsedOverrides(const std::string& text,
                                                                          std::vector<std::string>& bad) {
    std::map<std::string, std::map<std::string, std::string>> out;
    std::size_t from = 0;
    // The bound is inclusive because from becomes text.size() + 1 after the last item. Empty text
    // makes one round with an empty item, which is skipped, as is a trailing separator.
    while (from <= text.size()) {
        std::size_t end = text.find_first_of(";,", from);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string item = text.substr(from, end - from);
        from = end + 1;
        if (item.empty()) {
            continue;
        }
        const std::size_t dot = item.find('.');
        const std::size_t equals = item.find('=');
        if (dot == std::string::npos || equals == std::string::npos || dot > equals) {
            bad.push_back(item);
            continue;
        }
        out[item.substr(0, dot)][item.substr(dot + 1, equals - dot - 1)] = item.substr(equals + 1);
    }
    return out;
}

// Turns one file into an entry, whatever the loader says. After success the id and name come from
// the rule; after failure the file's stem stands in for both, so the entry can still be named.
FoundRule fromFile(const fs::path& path, Origin origin) {
    FoundRule found{.file = path.string(), .origin = origin};
    rules::LoadedRule loaded = rules::loadRuleFile(path);
    if (loaded.rule) {
        // The id and name are copied out before the rule is moved into shared ownership. The
        // fixtures come last because they need found.rule, found.file and found.id.
        found.id = loaded.rule->portal.id;
        found.name = loaded.rule->portal.name;
        found.rule = std::make_shared<const rules::Rule>(std::move(*loaded.rule));
        found.fixtures =
            std::make_shared<const RecordedFindings>(found.rule, fixturesFolder(found.file, found.id));
    } else {
        found.id = path.stem().string();
        found.name = found.id;
        found.errors = std::move(loaded.errors);
        // A failed entry must have at least one error, because loadProblems reports only entries
        // that have one.
        if (found.errors.empty()) {
            found.errors.push_back({.file = found.file, .reason = "the rule did not load"});
        }
    }
    return found;
}

}  // namespace

RuleFolders ruleFolders(const settings::Lookup& lookup, const fs::path& executable) {
    RuleFolders folders;
    std::set<fs::path> seen;
    const auto add = [&](const fs::path& folder) {
        std::error_code code;
        // Canonical paths make the seen check work on the real folder instead of its spelling. For
        // /usr/bin/velmora, "bin/../share/velmora/portals" becomes /usr/share/velmora/portals, so
        // the fixed folder added last is not listed, or its files loaded, a second time.
        const fs::path canonical = fs::weakly_canonical(folder, code);
        if (!code && isFolder(canonical) && seen.insert(canonical).second) {
            folders.installed.push_back(canonical);
        }
    };
    if (!executable.empty()) {
        const fs::path bin = executable.parent_path();
        // The build tree: build/<preset>/src/app/velmora and build/<preset>/tools/cli/velmora-cli.
        add(bin / ".." / ".." / "data" / "portals");
        // An installation: <prefix>/bin/velmora.
        add(bin / ".." / "share" / "velmora" / "portals");
    }
    add("/usr/share/velmora/portals");
    const std::string settingsFile = settings::settingsFilePath(lookup);
    if (!settingsFile.empty()) {
        // The user's folder sits beside the settings file. Its existence is not tested here;
        // discoverRules does that before it reads the folder.
        folders.user = fs::path(settingsFile).parent_path() / "portals";
    }
    return folders;
}

fs::path currentExecutable() {
    std::error_code code;
    fs::path path = fs::read_symlink("/proc/self/exe", code);
    return code ? fs::path() : path;
}

RuleSources programRuleSources(const settings::Lookup& lookup) {
    // The lookup may give null for an unset variable, and building a std::string from null is
    // undefined, hence the test below. The text is copied into the result, which then no longer
    // depends on the environment.
    const char* overrides = lookup(kHostsVariable);
    return {.folders = ruleFolders(lookup, currentExecutable()),
            .hostOverrides = overrides != nullptr ? overrides : ""};
}

std::vector<FoundRule> discoverRules(const RuleSources& sources, const hosts::HostConfig& hosts) {
    return discoverRules(sources.folders, hosts, sources.hostOverrides);
}

std::vector<FoundRule> discoverRules(const RuleFolders& folders, const hosts::HostConfig& hosts,
                                     const std::string& hostOverrides) {
    std::vector<FoundRule> found;
    found.push_back({.id = kBuiltinId,
                     .origin = Origin::Builtin,
                     .rule = std::make_shared<const rules::Rule>(rules::builtinRule(hosts))});
    found.back().name = found.back().rule->portal.name;
    for (const fs::path& folder : folders.installed) {
        for (const fs::path& file : ruleFiles(folder)) {
            FoundRule rule = fromFile(file, Origin::Installed);
            // The shipped copy of rule 0's text: rule 0 is compiled in already.
            if (rule.id != kBuiltinId) {
                found.push_back(std::move(rule));
            }
        }
    }
    if (isFolder(folders.user)) {
        for (const fs::path& file : ruleFiles(folders.user)) {
            FoundRule rule = fromFile(file, Origin::User);
            // A user's file that claims the built-in id is kept as a failed entry so that its
            // owner sees the reason. Dropping the rule makes loaded() false, which keeps it out of
            // the choice of winners.
            if (rule.loaded() && rule.id == kBuiltinId) {
                // The built-in portal is read by the program's own scrapers, never by a rule.
                rule.errors.push_back({.file = rule.file,
                                       .reason =
                                           "the id \"builtin\" is the built-in portal's; give the rule an id "
                                           "of its own"});
                rule.rule.reset();
            }
            found.push_back(std::move(rule));
        }
    }

    std::vector<std::string> bad;
    const auto overrides = parsedOverrides(hostOverrides, bad);
    for (const std::string& item : bad) {
        base::logWarning(base::LogArea::Settings,
                         "portal host \"" + item + "\" is not id.name=host:port; left out");
    }
    for (FoundRule& rule : found) {
        const auto wanted = overrides.find(rule.id);
        // Rule 0 took its hosts from the hosts argument, so overrides do not touch it. Installed
        // and user rules of the same id both get the override, as the winner is not chosen yet.
        if (!rule.rule || wanted == overrides.end() || rule.origin == Origin::Builtin) {
            continue;
        }
        // The change is made on a copy, since the loaded rule is const and was already handed to
        // the fixtures, which replay against the file's own hosts. If overrideHosts gives a
        // reason, the whole copy is dropped and the rule keeps the hosts from its file.
        rules::Rule changed = *rule.rule;
        if (std::string why = rules::overrideHosts(changed, wanted->second); !why.empty()) {
            base::logWarning(base::LogArea::Settings, "portal " + rule.id + ": " + why);
            continue;
        }
        rule.rule = std::make_shared<const rules::Rule>(std::move(changed));
    }

    // Rule 0 always wins its id (the loader refuses "builtin" in a file); otherwise the user's rule, else
    // the first installed one.
    std::map<std::string, std::size_t> winner;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // A broken user file therefore does not displace a working installed rule of the same id.
        if (!found[i].loaded()) {
            continue;
        }
        // try_emplace leaves an existing entry alone, so the first rule of an id holds it unless a
        // user's rule meets an installed one. With installed rules at 1 and 3 and user rules at 5
        // and 6, all of one id, the index goes 1, 1, 5, 5.
        const auto [at, fresh] = winner.try_emplace(found[i].id, i);
        if (!fresh && found[i].origin == Origin::User && found[at->second].origin == Origin::Installed) {
            at->second = i;
        }
    }
    for (const auto& [id, index] : winner) {
        found[index].wins = true;
    }
    return found;
}

std::vector<const FoundRule*> winners(const std::vector<FoundRule>& found) {
    std::vector<const FoundRule*> out;
    std::set<std::string> ids;
    for (const FoundRule& rule : found) {
        if (ids.contains(rule.id)) {
            continue;
        }
        // The winner takes the place where its id first appears, even if that first entry lost or
        // failed to load. An id with no winner adds nothing.
        const auto winning = std::find_if(found.begin(), found.end(), [&](const FoundRule& other) {
            return other.id == rule.id && other.wins;
        });
        if (winning != found.end()) {
            ids.insert(rule.id);
            out.push_back(&*winning);
        }
    }
    return out;
}

std::vector<std::string> loadProblems(const std::vector<FoundRule>& found) {
    std::vector<std::string> out;
    for (const FoundRule& rule : found) {
        if (!rule.loaded() && !rule.errors.empty()) {
            out.push_back(rule.errors.front().located());
        }
    }
    return out;
}

std::vector<const FoundRule*> enabledPortals(const std::vector<FoundRule>& found,
                                             const std::vector<std::string>& order,
                                             const std::vector<std::string>& disabled) {
    std::vector<const FoundRule*> all = winners(found);
    std::vector<const FoundRule*> out;
    // Moves one id from all to out. A disabled id is erased too, so the final loop cannot bring it
    // back, and an id that is unknown or named twice in order finds nothing the second time.
    const auto take = [&](const std::string& id) {
        const auto at =
            std::find_if(all.begin(), all.end(), [&](const FoundRule* rule) { return rule->id == id; });
        if (at == all.end()) {
            return;
        }
        const bool off =
            id != kBuiltinId && std::find(disabled.begin(), disabled.end(), id) != disabled.end();
        if (!off) {
            out.push_back(*at);
        }
        all.erase(at);
    };
    // Rule 0 goes first only when order does not name it. With ids builtin, a, b, c, order {c} and
    // a disabled, the result is builtin, c, b. With order {c, builtin} and nothing disabled, it is
    // c, builtin, a, b.
    if (std::find(order.begin(), order.end(), kBuiltinId) == order.end()) {
        take(kBuiltinId);
    }
    for (const std::string& id : order) {
        take(id);
    }
    // Each round erases the front entry, disabled or not, so the loop ends. The id passed by
    // reference lives in the FoundRule, not in all, and stays valid through the erase.
    while (!all.empty()) {
        take(all.front()->id);
    }
    return out;
}

}  // namespace velmora::portals
