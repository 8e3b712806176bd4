// Rule discovery: rule 0 first, installed folders in order, the user's rule winning per id, files that do
// not load listed with their located reason, host overrides, the settings' order and the portals left
// out; and what a rule's recorded run tells about a step that found nothing.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "portals/PortalSearch.h"
#include "portals/RuleCatalogue.h"

namespace velmora::portals {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "velmora-portals-XXXXXX").string();
        // mkdtemp fills in the X characters in place and returns the same buffer, so the name has
        // to be copied into path_ before pattern goes out of scope.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The overload that takes an error code reports a failed removal there, where the other
        // would throw out of a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, and the first to go would take it from
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path folder(const std::string& name) const {
        // Creates missing parents as well and accepts a folder that exists, so nested names need
        // no preparation.
        fs::create_directories(path_ / name);
        return path_ / name;
    }

private:
    fs::path path_;
};

// A small rule that loads: id and name as given, its site on host.
std::string ruleText(const std::string& id, const std::string& name,
                     const std::string& host = "127.0.0.1:1") {
    return "format = 1\n[portal]\nid = \"" + id + "\"\nname = \"" + name + "\"\n[hosts]\nsite = \"" + host +
           "\"\n[search]\nurl = \"http://{site}/s?q={title}\"\n[results]\nlink = { xpath = \"//a/@href\" }\n"
           "[[episodes.layouts]]\naddress = { xpath = \"//li/a/@href\" }\n";
}

void write(const fs::path& file, const std::string& text) {
    // The folder must already exist, which TempFolder::folder sees to. The stream closes at the
    // end of the statement, before any rule is read.
    std::ofstream(file, std::ios::binary) << text;
}

// The parts of a FoundRule that a test compares, flat enough for an expected row to be written as
// a plain list.
struct Summary {
    std::string id;
    std::string name;
    Origin origin;
    bool loaded;
    bool wins;
};

std::vector<Summary> summaries(const std::vector<FoundRule>& found) {
    std::vector<Summary> out;
    for (const FoundRule& rule : found) {
        out.push_back({rule.id, rule.name, rule.origin, rule.loaded(), rule.wins});
    }
    return out;
}

// Eight rules are in play, the compiled-in one and seven files, yet seven are expected. The
// shipped copy of builtin in the first folder is left out without being reported as a problem, and
// notes.txt is not considered.
TEST(RuleCatalogue, FindsEveryRuleAndPicksOnePerId) {
    const TempFolder temp;
    const fs::path first = temp.folder("build/data/portals");
    const fs::path second = temp.folder("usr/share/velmora/portals");
    const fs::path user = temp.folder("config/velmora/portals");
    write(first / "alpha.toml", ruleText("alpha", "Alpha (build tree)"));
    write(first / "builtin.toml", ruleText("builtin", "rule 0's shipped copy"));
    write(second / "alpha.toml", ruleText("alpha", "Alpha (installed)"));
    write(second / "beta.toml", ruleText("beta", "Beta"));
    write(second / "notes.txt", "not a rule");
    write(user / "beta.toml", ruleText("beta", "Beta (mine)"));
    std::string misspelt = ruleText("gamma", "Gamma");
    misspelt.insert(misspelt.find("[hosts]"), "user_agnet = \"x\"\n");  // line 5
    write(user / "gamma.toml", misspelt);
    write(user / "builtin.toml", ruleText("builtin", "my rule 0"));

    const std::vector<FoundRule> found = discoverRules({.installed = {first, second}, .user = user}, {});
    const std::vector<Summary> got = summaries(found);
    ASSERT_EQ(got.size(), 7u);
    // The order is the built-in rule, then the folders as given with the user's last, and file
    // names in order within each. Among installed folders the first alpha wins, while the user's
    // beta beats the installed one. The user's builtin keeps its name though it is refused; gamma
    // is listed with its id in place of the name "Gamma" from its text.
    const Summary table[] = {
        {"builtin", "Velmora built-in portal", Origin::Builtin, true, true},
        {"alpha", "Alpha (build tree)", Origin::Installed, true, true},
        {"alpha", "Alpha (installed)", Origin::Installed, true, false},
        {"beta", "Beta", Origin::Installed, true, false},
        {"beta", "Beta (mine)", Origin::User, true, true},
        {"builtin", "my rule 0", Origin::User, false, false},
        {"gamma", "gamma", Origin::User, false, false},
    };
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(table[i].id + " " + table[i].name);
        EXPECT_EQ(got[i].id, table[i].id);
        EXPECT_EQ(got[i].name, table[i].name);
        EXPECT_EQ(got[i].origin, table[i].origin);
        EXPECT_EQ(got[i].loaded, table[i].loaded);
        EXPECT_EQ(got[i].wins, table[i].wins);
    }
    const std::vector<std::string> problems = loadProblems(found);
    ASSERT_EQ(problems.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // problem begins with this path and position.
    EXPECT_EQ(problems[0].rfind((user / "builtin.toml").string() + ":1:1: the id \"builtin\"", 0), 0u)
        << problems[0];
    EXPECT_EQ(problems[1].rfind((user / "gamma.toml").string() + ":5:1: ", 0), 0u) << problems[1];
    EXPECT_NE(problems[1].find("user_agnet"), std::string::npos) << problems[1];

    // One rule per id, in the order of discovery. The id gamma is absent because its only file did
    // not load.
    std::vector<std::string> winning;
    for (const FoundRule* rule : winners(found)) {
        winning.push_back(rule->name);
    }
    EXPECT_EQ(winning,
              (std::vector<std::string>{"Velmora built-in portal", "Alpha (build tree)", "Beta (mine)"}));
}

TEST(RuleCatalogue, HostOverridesAndTheSettingsChoice) {
    const TempFolder temp;
    const fs::path installed = temp.folder("portals");
    write(installed / "alpha.toml", ruleText("alpha", "Alpha"));
    write(installed / "beta.toml", ruleText("beta", "Beta"));
    write(installed / "gamma.toml", ruleText("gamma", "Gamma"));
    // Overrides are separated by semicolons, each in the form id.host=value. Only the first
    // applies: beta declares no host called nohost, and junk has no value. Index 0 is the built-in
    // rule, so alpha is 1 and beta 2.
    const std::vector<FoundRule> found = discoverRules({.installed = {installed}, .user = {}}, {},
                                                       "alpha.site=127.0.0.1:9;beta.nohost=1.2.3.4;junk");
    EXPECT_EQ(found[1].rule->hosts.at("site"), "127.0.0.1:9");
    EXPECT_EQ(found[2].rule->hosts.at("site"), "127.0.0.1:1");  // an undeclared host name changes nothing

    struct ChoiceCase {
        std::vector<std::string> order;
        std::vector<std::string> disabled;
        std::vector<std::string> offered;
    };
    // With no order given, discovery order holds. In the second row the named portals move up, but
    // builtin stays first because it is not named. In the third it is named and goes second;
    // disabling it has no effect, beta is dropped, the unknown nosuch is ignored, and alpha
    // follows the named ones.
    const ChoiceCase cases[] = {
        {{}, {}, {"builtin", "alpha", "beta", "gamma"}},
        {{"gamma", "alpha"}, {}, {"builtin", "gamma", "alpha", "beta"}},
        {{"gamma", "builtin"}, {"beta", "builtin", "nosuch"}, {"gamma", "builtin", "alpha"}},
    };
    for (const ChoiceCase& c : cases) {
        std::vector<std::string> offered;
        for (const FoundRule* rule : enabledPortals(found, c.order, c.disabled)) {
            offered.push_back(rule->id);
        }
        EXPECT_EQ(offered, c.offered);
    }
}

TEST(RuleCatalogue, FoldersBesideTheExecutableAndTheUsersConfig) {
    const TempFolder temp;
    const fs::path tree = temp.folder("build/release");
    // This folder has to exist for the canonical path below to be taken. The executable's own file
    // is never made, only the folder it would be in.
    temp.folder("build/release/data/portals");
    temp.folder("build/release/src/app");
    const std::string config = (tree / "config").string();
    // The environment comes in as a function, so the test need not change the real one. The
    // pointer it returns belongs to config, which must outlive the call.
    const RuleFolders folders = ruleFolders(
        [&config](const char* name) -> const char* {
            return std::string(name) == "XDG_CONFIG_HOME" ? config.c_str() : nullptr;
        },
        tree / "src/app/velmora");
    ASSERT_FALSE(folders.installed.empty());
    // The data folder is found from the executable's path, in the tree above src/app. The expected
    // value is canonical so that a symbolic link in the temporary path does not cause a mismatch.
    EXPECT_EQ(folders.installed.front(), fs::canonical(tree / "data/portals"));
    // The user's folder is returned although nothing has created it.
    EXPECT_EQ(folders.user, tree / "config/velmora/portals");
}

// Builds a step with one request and one field that found nothing, for the given reason. The
// status stays 200 even when failure is set, so the failure text alone marks a failed request.
rules::StepTrace step(const std::string& name, const std::string& reason, const std::string& failure = {}) {
    rules::StepTrace trace{.name = name};
    trace.requests.push_back({.method = "GET", .url = "http://x/", .status = 200, .failure = failure});
    rules::FieldTrace field{.field = "items", .count = 0, .reason = reason};
    // A search step holds its fields directly, any other step inside a layout. That is where the
    // extra "sources" in the title page's expected text comes from.
    if (name == "search") {
        trace.fields.push_back(field);
    } else {
        trace.layouts.push_back({.name = "sources", .fields = {field}});
    }
    return trace;
}

TEST(PortalSearch, AStepThatFindsNothingWhereItsRecordingFoundSomethingIsAChangedPage) {
    const FixtureFindings recorded{.recorded = true, .searchFound = true, .titleFound = true};
    // An empty changed text means that the step is not reported as a changed page.
    struct ChangeCase {
        const char* what;
        rules::StepTrace trace;
        FixtureFindings fixtures;
        std::string changed;
    };
    // An empty array is a proper answer with no results, whereas a missing member or zero matched
    // nodes suggests that the page has a new shape. Even then it is reported only if the request
    // succeeded and the recording once found something at that step.
    const ChangeCase cases[] = {
        {"a member gone", step("search", "JSON pointer /list not found"), recorded,
         "search: items: JSON pointer /list not found"},
        {"nodes gone", step("search", "XPath matched zero nodes"), recorded,
         "search: items: XPath matched zero nodes"},
        {"an empty answer", step("search", "JSON pointer /list is an empty array"), recorded, ""},
        {"a failed request", step("search", "nothing", "the portal answered 500"), recorded, ""},
        {"no recording", step("search", "JSON pointer /list not found"), {}, ""},
        {"the recording found nothing either",
         step("search", "XPath matched zero nodes"),
         {.recorded = true, .searchFound = false},
         ""},
        {"a title page without its layout", step("title page", "XPath matched zero nodes"), recorded,
         "title page: sources: items: XPath matched zero nodes"},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(changedStep(c.trace, c.fixtures), c.changed);
    }
}

TEST(PortalSearch, TheShippedRecordingOfTheSecondPortalFindsEveryStep) {
    const fs::path rule = fs::path(VELMORA_SOURCE_ROOT) / "data/portals/qingyou.toml";
    const rules::LoadedRule loaded = rules::loadRuleFile(rule);
    // Stops the test here if the rule did not load, since it is dereferenced below.
    ASSERT_TRUE(loaded.rule);
    const fs::path folder = fixturesFolder(rule.string(), "qingyou");
    // The recording's folder name extends the portal's id, so it cannot be derived by joining the
    // id to a path.
    EXPECT_EQ(folder.filename(), "qingyou-xueyuan");
    const FixtureFindings findings = fixtureFindings(*loaded.rule, folder);
    EXPECT_TRUE(findings.recorded);
    EXPECT_TRUE(findings.searchFound);
    EXPECT_TRUE(findings.titleFound);
    // An existing folder that holds no recording gives recorded as false, which changedStep needs
    // in order to stay silent.
    EXPECT_FALSE(fixtureFindings(*loaded.rule, fs::path(VELMORA_SOURCE_ROOT) / "data").recorded);
}

}  // namespace
}  // namespace velmora::portals
