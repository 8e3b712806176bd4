#pragma once

// Where the program finds portal rules and which one it uses for each id: rule 0 (built in), the rules
// installed with the program, and the user's own in $XDG_CONFIG_HOME/velmora/portals/, which win over
// an installed rule of the same id. A file that does not load is listed with its located errors; the
// others work.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hosts/HostConfig.h"
#include "portals/PortalSearch.h"
#include "rules/Rule.h"
#include "rules/RuleLoader.h"
#include "settings/FilePaths.h"

namespace velmora::portals {

// The built-in portal's id (rule 0).
inline constexpr const char* kBuiltinId = "builtin";
// At most this many rule files are read from one folder; the rest are listed as skipped.
inline constexpr std::size_t kMaxRulesPerFolder = 200;

enum class Origin { Builtin, Installed, User };

struct FoundRule {
    std::string id{};    // the rule's id; for a file that did not load, its file name without .toml
    std::string name{};  // UTF-8; the id when the file did not load
    std::string file{};  // empty for rule 0
    Origin origin = Origin::Installed;
    std::vector<rules::RuleError> errors{};     // empty when it loaded
    bool wins = false;                          // the rule used for its id
    std::shared_ptr<const rules::Rule> rule{};  // set when it loaded
    // What the rule's recorded fixtures find, replayed on the rule as its file has it (before any host
    // override, since the recording names the file's hosts); set when it loaded.
    std::shared_ptr<const RecordedFindings> fixtures{};

    bool loaded() const { return rule != nullptr; }
};

struct RuleFolders {
    std::vector<std::filesystem::path> installed;  // earlier folders win over later ones
    std::filesystem::path user;                    // empty when there is no home
};

// The installed folders for a program at executable: the build tree's data/portals/ (for
// scripts/run.sh) or the installation's share/velmora/portals/, then /usr/share/velmora/portals/; the
// user's folder from lookup (XDG_CONFIG_HOME, else HOME/.config). Folders that do not exist are left out.
RuleFolders ruleFolders(const settings::Lookup& lookup, const std::filesystem::path& executable);
// This process's executable (/proc/self/exe); empty when it cannot be read.
std::filesystem::path currentExecutable();
// The environment variable that points rules' declared hosts elsewhere: "id.name=host:port;...".
inline constexpr const char* kHostsVariable = "VELMORA_PORTAL_HOSTS";

// Every rule found: rule 0 first (its hosts from hosts), then the installed and the user's files in
// folder and name order. hostOverrides ("id.name=host:port" separated by ';' or ',') point declared hosts
// elsewhere; a bad override is an error of its rule.
std::vector<FoundRule> discoverRules(const RuleFolders& folders, const hosts::HostConfig& hosts,
                                     const std::string& hostOverrides = {});

// Where this program's rules come from: the folders for this executable and lookup, and the host
// overrides lookup gives under kHostsVariable. Read when made, so that the discovery itself may run
// on any thread.
struct RuleSources {
    RuleFolders folders;
    std::string hostOverrides;
};
RuleSources programRuleSources(const settings::Lookup& lookup);
std::vector<FoundRule> discoverRules(const RuleSources& sources, const hosts::HostConfig& hosts);

// The winning rule of each id, rule 0 first, the others in the order ids first appear.
std::vector<const FoundRule*> winners(const std::vector<FoundRule>& found);

// The rules that did not load, as "FILE:LINE:COLUMN: reason" (the first error of each).
std::vector<std::string> loadProblems(const std::vector<FoundRule>& found);

// winners ordered and filtered by the settings: order names ids to put first (in that order), disabled
// ids to leave out; rule 0 is never left out and stays first unless order puts it elsewhere.
std::vector<const FoundRule*> enabledPortals(const std::vector<FoundRule>& found,
                                             const std::vector<std::string>& order,
                                             const std::vector<std::string>& disabled);

}  // namespace velmora::portals
