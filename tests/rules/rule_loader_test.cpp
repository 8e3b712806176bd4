// Loading rule files: rule 0 loads; every kind of bad rule is refused with its file, line and column;
// hostile files (huge, deeply nested, not a file) are refused before toml++ sees them.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/BuiltinRule.h"
#include "rules/RuleLoader.h"

namespace velmora::rules {
namespace {

// A small valid rule; the cases below change one line (1-based) or append lines.
const std::vector<std::string> kBase = {
    R"(format = 1)",                                         // 1
    R"([portal])",                                           // 2
    R"(id = "t")",                                           // 3
    R"(name = "T")",                                         // 4
    R"([hosts])",                                            // 5
    R"(site = "127.0.0.1:8080")",                            // 6
    R"([search])",                                           // 7
    R"(url = "http://{site}/s?q={title}")",                  // 8
    R"([results])",                                          // 9
    R"(link = { xpath = "//a/@href" })",                     // 10
    R"([[episodes.layouts]])",                               // 11
    R"~(address = { regex = "href=\"(?<value>[^\"]+)" })~",  // 12
};

std::string ruleWith(int line, const std::string& replacement, const std::string& appended = {}) {
    std::string text;
    for (std::size_t i = 0; i < kBase.size(); ++i) {
        text += (static_cast<int>(i) + 1 == line ? replacement : kBase[i]) + "\n";
    }
    return text + appended;
}

std::string firstError(const std::string& text) {
    const LoadedRule loaded = loadRule(text, "t.toml");
    return loaded.errors.empty() ? std::string("(loaded)") : loaded.errors.front().located();
}

TEST(RuleLoader, TheBaseAndRuleZeroLoad) {
    EXPECT_EQ(firstError(ruleWith(0, "")), "(loaded)");
    const LoadedRule builtin = loadRule(kBuiltinRuleText, "builtin");
    ASSERT_TRUE(builtin.rule) << builtin.errors.front().located();
    EXPECT_EQ(builtin.rule->layouts.size(), 3U);
    EXPECT_EQ(builtin.rule->layouts[2].name, "viewing sources");
    EXPECT_EQ(builtin.rule->portal.encoding, Encoding::Gbk);
}

struct BadRule {
    const char* name;
    std::string text;
    std::string error;  // the first located error
};

void PrintTo(const BadRule& c, std::ostream* out) {
    *out << c.name;
}

std::vector<BadRule> badRules() {
    const std::string deepKey = "a" + [] {
        std::string dots;
        for (int i = 0; i < 100000; ++i) {
            dots += ".a";
        }
        return dots;
    }() + " = 1\n";
    return {
        {"unknown key", ruleWith(0, "", "titel = { xpath = \"//h1\" }\n"),
         "t.toml:13:1: unknown key \"titel\" in [[episodes.layouts]] 1 (known: name, section, groups, "
         "group_label, "
         "items, label, address, label_format, address_format, resolve)"},
        {"unknown key in results", ruleWith(10, R"(link = { xpath = "//a/@href" }
titel = { xpath = "//h1" })"),
         "t.toml:11:1: unknown key \"titel\" in [results] (known: section, items, title, link, poster)"},
        {"host of the wrong type", ruleWith(6, "site = 8080"),
         "t.toml:6:8: host site must be \"host\" or \"host:port\" (no scheme, path or user)"},
        {"xpath that does not compile", ruleWith(10, R"(link = { xpath = "//a[" })"),
         "t.toml:10:18: xpath does not compile: Invalid expression"},
        {"regex that does not compile", ruleWith(12, R"(address = { regex = "(" })"),
         "t.toml:12:21: regex does not compile at offset 1: missing closing parenthesis"},
        {"regex naming a missing group", ruleWith(12, R"(address = { regex = "a", group = "x" })"),
         "t.toml:12:21: regex has no group named \"x\""},
        {"undeclared literal host", ruleWith(8, R"(url = "http://evil.test/s?q={title}")"),
         "t.toml:8:7: host \"evil.test\" of this URL is not declared in [hosts]"},
        {"undeclared host name", ruleWith(8, R"(url = "http://{cdn}/s?q={title}")"),
         "t.toml:8:7: {cdn} is not a host declared in [hosts]"},
        {"a local file", ruleWith(8, R"(url = "file:///etc/passwd")"),
         "t.toml:8:7: a rule reaches only http:// and https:// addresses, not \"file:///etc/passwd\""},
        {"newer format", ruleWith(1, "format = 2"),
         "t.toml:1:10: this rule needs format 2; this Velmora reads format 1 (update Velmora)"},
        {"script", ruleWith(4, "name = \"T\"\nscript = \"alert(1)\""),
         "t.toml:5:1: a rule runs no script (\"script\" is refused)"},
        {"playback lines", ruleWith(1, "format = 1\nlines = [\"http://x.test/?u=\"]"),
         "t.toml:2:1: a rule cannot change the playback lines (\"lines\" is refused)"},
        {"header with CR LF", ruleWith(4, "name = \"T\"\nuser_agent = \"a\\r\\nX-Evil: 1\""),
         "t.toml:5:14: user_agent holds no control bytes (CR, LF) and at most 1000 bytes"},
        {"negative interval", ruleWith(4, "name = \"T\"\nmin_interval_ms = -5"),
         "t.toml:5:19: min_interval_ms must be a whole number from 0 to 60000"},
        {"a run of no spaces", ruleWith(12, R"(address = { between = [[{ spaces = 0 }], "x"] })"),
         "t.toml:12:36: left marker: spaces must be a whole number from 1 to 200"},
        {"two extractors in one", ruleWith(12, R"(address = { regex = "a", xpath = "//a" })"),
         "t.toml:12:11: layout.address needs exactly one of between, xpath, regex, json"},
        {"title outside the search",
         ruleWith(0, "",
                  "[[menu.lists]]\ngroup = \"G\"\nurl = \"http://{site}/{title}\"\n"
                  "titles = { xpath = \"//li\" }\n"),
         "t.toml:15:7: {title} stands only in the search request"},
        {"unknown label placeholder", ruleWith(12, R"(address = { xpath = "//a/@href" }
label_format = "{name}")"),
         "t.toml:13:16: label_format: unknown placeholder {name} (known: {label}, {group}, {n})"},
        {"deep dotted key", ruleWith(0, "", deepKey), "t.toml:13:66: nested deeper than 32 levels"},
        {"deep arrays", ruleWith(0, "", "x = " + std::string(100000, '[')),
         "t.toml:13:37: nested deeper than 32 levels"},
        {"too large", ruleWith(0, "", "# " + std::string(300 * 1024, 'x') + "\n"),
         "t.toml:1:1: a rule file is at most 256 KiB"},
        {"missing format", "[portal]\n", "t.toml:1:1: the rule needs format = 1"},
    };
}

class BadRuleTest : public ::testing::TestWithParam<BadRule> {};

TEST_P(BadRuleTest, IsRefusedAtItsLine) {
    EXPECT_EQ(firstError(GetParam().text), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Refused, BadRuleTest, ::testing::ValuesIn(badRules()), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return name;
});

TEST(RuleLoader, ASyntaxErrorIsLocatedByToml) {
    const std::string error = firstError(ruleWith(4, "name = \"T"));
    EXPECT_EQ(error.rfind("t.toml:4:", 0), 0U) << error;
}

TEST(RuleLoader, EveryProblemIsReportedInLineOrder) {
    const LoadedRule loaded = loadRule(ruleWith(6, "site = 8080", "[[menu.lists]]\nmore = 1\n"), "t.toml");
    std::vector<std::string> located;
    for (const auto& error : loaded.errors) {
        located.push_back(error.located());
    }
    EXPECT_EQ(
        located,
        (std::vector<std::string>{
            "t.toml:6:8: host site must be \"host\" or \"host:port\" (no scheme, path or user)",
            "t.toml:8:7: {site} is not a host declared in [hosts]",
            "t.toml:13:1: [[menu.lists]] 1 needs group",
            "t.toml:13:1: [[menu.lists]] 1 needs url",
            "t.toml:13:1: menu needs titles",
            "t.toml:14:1: unknown key \"more\" in [[menu.lists]] 1 (known: group, url, titles, encoding)",
        }));
}

TEST(RuleLoader, OnlyRegularFilesAreRead) {
    const LoadedRule folder = loadRuleFile(std::filesystem::temp_directory_path());
    ASSERT_EQ(folder.errors.size(), 1U);
    EXPECT_EQ(folder.errors[0].reason, "not a regular file");
    const LoadedRule device = loadRuleFile("/dev/zero");
    ASSERT_EQ(device.errors.size(), 1U);
    EXPECT_EQ(device.errors[0].reason, "not a regular file");
}

}  // namespace
}  // namespace velmora::rules
