// velmora-cli rule: show prints rule 0 with the configured hosts, check locates errors without any
// request, test traces a run against the sample portal, records it and replays it offline, and escapes
// what a hostile page puts in its values.

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliRun.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Portal.h"
#include "sample-portal/QingyouPortal.h"

namespace velmora::cli::test {
namespace {

// Drives the show, check, test and list actions of the rule command through runCli and checks exit
// codes, printed text and parsed JSON. One sample portal serves the whole suite, and onPortal()
// points both host variables at it. Tests that need other pages start their own server and pass
// its address in the rule text or with --host. Since the shared portal's request counts carry over
// from test to test, they are compared before and after a run, not with fixed numbers. Rule files
// and recordings written by a test live in a TempFolder that is removed with it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the XXXXXX in place with the name it made, so the pattern has to be a
        // writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-cli-rule-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a command reads it. Binary mode keeps the bytes and line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}

// Times differ from run to run.
std::string withoutTimes(const std::string& trace) {
    // "12.3 ms" becomes "T ms". Only a number with one decimal followed by " ms" is replaced, so
    // counts, statuses and addresses still take part in the comparison.
    return std::regex_replace(trace, std::regex("[0-9]+\\.[0-9] ms"), "T ms");
}

class CliRule : public ::testing::Test {
protected:
    static void SetUpTestSuite() { portal_ = std::make_unique<portal::Portal>(); }
    static void TearDownTestSuite() { portal_.reset(); }
    CliOptions onPortal() const {
        CliOptions options;
        options.env = {{"VELMORA_SEARCH_HOST", portal_->host()},
                       {"VELMORA_MAIN_HOST", portal_->host()},
                       {"LC_ALL", "C.UTF-8"}};
        return options;
    }
    static inline std::unique_ptr<portal::Portal> portal_;
};

TEST_F(CliRule, ShowPrintsRuleZeroWithTheHostsInEffect) {
    const CliResult r = runCli({"rule", "show", "builtin"}, onPortal());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\nsearch = \"" + portal_->host() + "\"\nmain = \"" + portal_->host() + "\"\n"),
              std::string::npos);
    // The placeholder is printed unfilled; a run puts the row number in its place, as in 观看来源3 for
    // the third episode.
    EXPECT_NE(r.out.find("label_format = \"观看来源{n}\""), std::string::npos);

    // What it prints is a rule that checks.
    TempFolder folder;
    writeFile(folder.path() / "copy.toml", r.out);
    const CliResult check = runCli({"rule", "check", (folder.path() / "copy.toml").string()}, onPortal());
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST_F(CliRule, CheckLocatesEveryErrorWithoutARequest) {
    TempFolder folder;
    const std::string bad = (folder.path() / "bad.toml").string();
    writeFile(bad, "format = 1\n[portal]\nid = \"x\"\nname = \"X\"\ncolour = 1\n[hosts]\nsite = \"" +
                       portal_->host() +
                       "\"\n[search]\nurl = \"http://other.test/?q={title}\"\n[results]\n"
                       "link = { xpath = \"//a[@\" }\n[[episodes.layouts]]\naddress = { regex = \"(\" }\n");
    const std::size_t before = portal_->requestCount("/index.php");
    // A sound rule and a bad one in the same run: the sound one is still reported on stdout, the
    // errors go to stderr, and one bad rule is enough for exit code 1.
    const CliResult r = runCli({"rule", "check", "builtin", bad}, onPortal());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "builtin: ok (builtin, 3 layouts, 2 menu lists)\n");
    EXPECT_EQ(r.err, bad +
                         ":5:1: unknown key \"colour\" in [portal] (known: id, name, encoding, user_agent, "
                         "referer, min_interval_ms)\n" +
                         bad + ":9:7: host \"other.test\" of this URL is not declared in [hosts]\n" + bad +
                         ":11:18: xpath does not compile: Invalid expression\n" + bad +
                         ":13:21: regex does not compile at offset 1: missing closing parenthesis\n");
    EXPECT_EQ(portal_->requestCount("/index.php"), before);
}

TEST_F(CliRule, TestTracesRecordsAndReplays) {
    TempFolder folder;
    const std::string recording = (folder.path() / "run").string();
    const CliResult live =
        runCli({"rule", "test", "builtin", "--title", "白鹭归来", "--record", recording}, onPortal());
    EXPECT_EQ(live.exitCode, 0) << live.err;
    // Layouts are tried in order. The first fails because the left marker of its section is
    // missing, the second matches, and its 12 rows are the 12 episodes listed further down.
    EXPECT_NE(live.out.find("  layout 1 \"numbered episodes\": no match\n"
                            "    section (between): 0 found (left marker not found)\n"
                            "  layout 2 \"picture tiles\": matched, 12 rows\n"),
              std::string::npos)
        << live.out;
    EXPECT_NE(live.out.find("\nepisodes: 12\n  白鹭归来 第1集 启程\thttp://" + portal_->host() +
                            "/play/bailu/1.html\n"),
              std::string::npos);
    EXPECT_NE(live.out.find("menu 最火动漫：: 4 titles\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(recording) / "index.json"));

    // The replay makes no request: the portal's count stays, and the trace is the live one.
    const std::size_t before = portal_->requestCount("/tv/bailu.html");
    // The environment still names the running portal, so a replay that went to the network would
    // succeed as well. The unchanged request count is what shows that the pages came from the
    // recording.
    CliOptions offline = onPortal();
    offline.env["VELMORA_SEARCH_HOST"] = portal_->host();
    const CliResult replay =
        runCli({"rule", "test", "builtin", "--title", "白鹭归来", "--fixtures", recording}, offline);
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(withoutTimes(replay.out), withoutTimes(live.out));
    EXPECT_EQ(portal_->requestCount("/tv/bailu.html"), before);

    const CliResult json = runCli({"rule", "test", "builtin", "--title", "远山来信", "--json"}, onPortal());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // With exceptions turned off, bad JSON gives a discarded value, so the assertion below can
    // print the output instead of the test ending in a throw.
    const auto trace = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(trace.is_discarded()) << json.out;
    EXPECT_EQ(trace["matched_layout"], "viewing sources");
    ASSERT_EQ(trace["episodes"].size(), 3U);
    // Numbering in labels starts at 1, so the episode at index 2 is number 3.
    EXPECT_EQ(trace["episodes"][2]["label"], "观看来源3");
    EXPECT_EQ(trace["steps"][0]["requests"][0]["status"], 200);
}

TEST_F(CliRule, ATitleWithoutEpisodesSaysWhyAndFails) {
    // A run that ends without episodes exits with 1, yet the trace still goes to stdout and gives
    // the reason, including what stopped the first layout.
    const CliResult r = runCli({"rule", "test", "builtin", "--title", "纸鸢"}, onPortal());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.out.find("  nothing found: no layout matched; first: section: left marker not found; the page "
                   "declares charset utf-8\n"),
        std::string::npos)
        << r.out;
}

// Values from a page reach the terminal with their control bytes escaped (a regular expression keeps
// them; the HTML parser drops most).
TEST_F(CliRule, ControlBytesFromAPageAreEscaped) {
    // The search page at /s links to /t, and every path other than /s gets the episode page, whose
    // list item holds ESC, BEL and a carriage return.
    loopback::LoopbackServer server([](const loopback::Request& request, loopback::Connection& connection) {
        loopback::Response response;
        response.body =
            request.path == "/s" ? "<a href='/t'>x</a>" : "<li>\x1b]0;owned\x07 Ep\r1</li><a href='/p'>p</a>";
        connection.respond(response);
    });
    TempFolder folder;
    const std::string rule = (folder.path() / "r.toml").string();
    // The run goes from /s?q=x over the link to /t, where the regex takes the label from the list
    // item and the XPath takes /p as the address. The label is deliberately read by regex, so that
    // the control bytes survive up to the printing.
    writeFile(
        rule,
        "format = 1\n[portal]\nid = \"x\"\nname = \"X\"\n[hosts]\nsite = \"127.0.0.1:" +
            std::to_string(server.port()) +
            "\"\n[search]\nurl = \"http://{site}/s?q={title}\"\n[results]\nlink = { xpath = \"//a/@href\" }\n"
            "[[episodes.layouts]]\nlabel = { regex = \"<li>(?<value>[^<]*)\" }\naddress = { xpath = "
            "\"//a/@href\" }\n");
    const CliResult r = runCli({"rule", "test", rule, "--title", "x"}, onPortal());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The raw bytes may appear nowhere in the output, not just in the episode row, because the
    // trace can show page values in other places too.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out.find('\x07'), std::string::npos);
    // The relative /p is printed as a full address on the test server.
    EXPECT_NE(
        r.out.find("  \\x1B]0;owned\\x07 Ep\\r1\thttp://127.0.0.1:" + std::to_string(server.port()) + "/p\n"),
        std::string::npos)
        << r.out;
}

// The second portal's shipped rule: checked, then run with its host pointed at the portal in this test.
TEST_F(CliRule, TheSecondPortalsRuleChecksAndRuns) {
    portal::QingyouPortal qingyou;
    const std::string rule = std::string(VELMORA_SOURCE_ROOT) + "/data/portals/qingyou.toml";
    const CliResult check = runCli({"rule", "check", rule}, onPortal());
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, rule + ": ok (qingyou, 2 layouts, 1 menu lists)\n");

    // --host replaces the rule's own site for this run, so the shipped file is used unedited.
    const CliResult r =
        runCli({"rule", "test", rule, "--title", "星砂旅人", "--host", "site=" + qingyou.host(), "--json"},
               onPortal());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto trace = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(trace.is_discarded()) << r.out;
    ASSERT_EQ(trace["candidates"].size(), 2U);
    EXPECT_EQ(trace["candidates"][1]["title"], "星砂旅人 剧场版：浮空岛");
    EXPECT_EQ(trace["matched_layout"], "sources");
    EXPECT_EQ(trace["episodes"][0]["label"], "极速云 第1集");
    // The title is sent as percent-encoded UTF-8: four characters of three bytes each give twelve
    // escapes.
    EXPECT_EQ(trace["steps"][0]["requests"][0]["url"],
              "http://" + qingyou.host() + "/api/search?wd=%E6%98%9F%E7%A0%82%E6%97%85%E4%BA%BA");
}

// The build tree's installed rules, beside velmora-cli (build/<preset>/tools/cli/velmora-cli).
std::filesystem::path installedRules() {
    // The three parent steps drop velmora-cli, cli and tools, which leaves build/<preset>.
    return std::filesystem::path(VELMORA_CLI_PATH).parent_path().parent_path().parent_path() / "data/portals";
}

TEST_F(CliRule, ListShowsEveryRuleFoundAndTheOneUsedPerId) {
    TempFolder home;
    const std::filesystem::path mine = home.path() / "velmora/portals";
    std::filesystem::create_directories(mine);
    CliOptions options = onPortal();
    options.env["XDG_CONFIG_HOME"] = home.path().string();
    // This runs before the user's folder holds any rule, so it prints the installed one, which
    // then serves as the base of the user's copy.
    const CliResult shown = runCli({"rule", "show", "qingyou"}, options);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    std::string copy = shown.out;
    // Only the name changes. The id stays qingyou, so the two rules compete for it and the name
    // tells which one is meant. If the name were not found, replace would throw rather than leave
    // the copy unchanged.
    copy.replace(copy.find("name = \"青柚影视\""), std::string("name = \"青柚影视\"").size(),
                 "name = \"我的青柚\"");
    writeFile(mine / "qingyou.toml", copy);
    writeFile(mine / "broken.toml", "format = 1\n[portal]\nid = \"broken\"\n[portal]\n");

    const CliResult r = runCli({"rule", "list", "--json"}, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json list = nlohmann::json::parse(r.out);
    // Asserted, not just expected, because the loop below indexes the four expected entries by
    // position in this list.
    ASSERT_EQ(list.size(), 4u) << r.out;
    // The order is built-in, installed, user. For qingyou the user's rule wins over the installed
    // one; broken is listed with its error but does not win even its own id, because it did not
    // load.
    const struct {
        const char* id;
        const char* name;
        const char* origin;
        bool loaded;
        bool wins;
    } expected[] = {{"builtin", "Velmora built-in portal", "built-in", true, true},
                    {"qingyou", "青柚影视", "installed", true, false},
                    {"broken", "broken", "user", false, false},
                    {"qingyou", "我的青柚", "user", true, true}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(list[i]["id"], expected[i].id);
        EXPECT_EQ(list[i]["name"], expected[i].name);
        EXPECT_EQ(list[i]["origin"], expected[i].origin);
        EXPECT_EQ(list[i]["loaded"], expected[i].loaded);
        EXPECT_EQ(list[i]["wins"], expected[i].wins);
    }
    EXPECT_TRUE(list[0]["file"].is_null());
    EXPECT_EQ(list[3]["file"], (mine / "qingyou.toml").string());
    ASSERT_EQ(list[2]["errors"].size(), 1u);
    EXPECT_EQ(list[2]["errors"][0].get<std::string>().rfind((mine / "broken.toml").string() + ":4:", 0), 0u)
        << list[2]["errors"][0];

    // The rule used for an id is the user's, and rule show prints it as the file has it.
    const CliResult again = runCli({"rule", "show", "qingyou"}, options);
    EXPECT_EQ(again.out, copy);
}

// A portal whose search answer lost its list, against the rule's recorded run: the trace names the step.
TEST_F(CliRule, TestTellsAChangedPageFromAnEmptySearch) {
    // %E6%B2%A1 is the first character of 没有. A search for that title gets a well-formed answer
    // with an empty list; any other gets one where the key list has become data.
    loopback::LoopbackServer changed([](const loopback::Request& request, loopback::Connection& connection) {
        loopback::Response response;
        response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        response.body = request.target.find("%E6%B2%A1") != std::string::npos ? R"({"code":200,"list":[]})"
                                                                              : R"({"code":200,"data":[]})";
        connection.respond(response);
    });
    const std::string rule = (installedRules() / "qingyou.toml").string();
    const std::string host = "site=127.0.0.1:" + std::to_string(changed.port());
    const struct {
        const char* title;
        bool told;
    } cases[] = {{"雪原追光", true}, {"没有", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const CliResult r = runCli({"rule", "test", rule, "--title", c.title, "--host", host}, onPortal());
        // Both cases fail with 1, so only the message tells a changed page from a search that
        // found nothing.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out.find("the portal's page seems to have changed") != std::string::npos, c.told)
            << r.out;
        if (c.told) {
            // The message names the step, the field and the JSON pointer that no longer leads
            // anywhere, which is where the rule has to be adapted.
            EXPECT_NE(
                r.out.find(
                    "the portal's page seems to have changed (search: items: JSON pointer /list not found)"),
                std::string::npos)
                << r.out;
        }
    }
}

TEST_F(CliRule, UsageErrors) {
    struct UsageCase {
        std::vector<std::string> args;
        std::string message;
    };
    // The --host case is well formed as NAME=ADDRESS; it is refused because cdn is not among the
    // hosts the builtin rule declares.
    const UsageCase cases[] = {
        {{"rule", "show"}, "rule show takes one ID"},
        {{"rule", "test", "builtin"}, "rule test needs --title"},
        {{"rule", "test", "builtin", "--title", "x", "--host", "cdn=1.2.3.4"},
         "--host: the rule declares no host named cdn"},
        {{"rule", "run"}, "the actions are list, show, check and test, not \"run\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult r = runCli(c.args, onPortal());
        // Misuse of the command line gives 2, as distinct from the 1 of a rule that does not check
        // or a run that finds nothing.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace velmora::cli::test
