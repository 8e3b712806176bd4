// The rule runner against servers on loopback: rule 0 on the sample portal, live and replayed from a
// recording; a redirect or a link to an undeclared host is refused before any request goes there; the
// interval between requests holds; the rule's headers and POST form go out as written.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loopback/LoopbackServer.h"
#include "rules/BuiltinRule.h"
#include "rules/RuleLoader.h"
#include "rules/RuleRunner.h"
#include "sample-portal/Portal.h"
#include "sample-portal/QingyouPortal.h"
#include "text/CodePage.h"

namespace velmora::rules {
namespace {

using namespace std::chrono_literals;

// Drives RuleRunner through whole runs (search, title page, menu lists) and checks the RunReport
// that comes back. A rule first has its hosts pointed at a loopback server, then goes to a runner
// together with a fetcher. In the portal tests that fetcher is a RecordingFetcher around the
// network one: save() has to follow the live run and precede ReplayFetcher::open on the same
// folder, and the replayed report is compared with the live one. The remaining tests build a small
// rule from text and use Recorder as the server, so they can also check what reached the wire.
Rule builtinOn(const portal::Portal& portal) {
    Rule rule = builtinRule();
    // An empty string means the override succeeded; anything else is the error. EXPECT is used
    // because ASSERT returns without a value and would not compile in a function that returns a
    // Rule.
    EXPECT_EQ(overrideHosts(rule, {{"search", portal.host()}, {"main", portal.host()}}), "");
    return rule;
}

struct LiveCase {
    const char* title;  // UTF-8
    std::size_t rows;
    // Index of the episode layout that matched, or -1 when none did, which goes with zero rows.
    int layout;
    const char* firstLabel;  // UTF-8
    const char* firstPath;   // after the portal's host
};

class BuiltinOnSamplePortal : public ::testing::Test {
protected:
    // One portal serves the whole suite, so the tests must not depend on its state being fresh.
    static void SetUpTestSuite() { portal_ = new portal::Portal(); }
    static void TearDownTestSuite() {
        delete portal_;
        portal_ = nullptr;
    }
    static portal::Portal* portal_;
};

portal::Portal* BuiltinOnSamplePortal::portal_ = nullptr;

TEST_F(BuiltinOnSamplePortal, EachLayoutLiveAndReplayed) {
    ASSERT_TRUE(portal_->listening());
    const Rule rule = builtinOn(*portal_);
    const LiveCase cases[] = {
        {"青石巷的春天", 40, 0, "1", "/play/qingshixiang/1.html"},
        {"白鹭归来", 12, 1, "白鹭归来 第1集 启程", "/play/bailu/1.html"},
        {"远山来信", 3, 2, "观看来源1", "/site/1/yuanshan.html"},
        {"纸鸢", 0, -1, "", ""},
    };
    // The process id keeps test processes running at the same time out of each other's recordings.
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmora-rule-record-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Starts from an empty folder, so the replay below cannot be answered from the previous
        // title's recording.
        std::filesystem::remove_all(folder);
        auto network = networkFetcher();
        // The recorder works through the network fetcher and the runner through the recorder.
        // Declared in this order, they are destroyed in reverse, and none outlives what it was
        // given.
        RecordingFetcher recorder(*network, folder);
        RuleRunner live(rule, recorder);
        const RunReport report = live.run({.title = text::utf8ToGbk(c.title)});
        std::string why;
        // The replay reads what save() writes, so a failure here ends the test instead of showing
        // up later as a confusing replay mismatch.
        ASSERT_TRUE(recorder.save(why)) << why;
        // Holds for the title without episodes too: the search still finds it, and only its page
        // yields no rows.
        EXPECT_EQ(report.candidates.size(), 1U);
        EXPECT_EQ(report.episodes.rows.size(), c.rows);
        EXPECT_EQ(report.episodes.matchedLayout, c.layout);
        // The title without episodes has an empty row list, where rows[0] would be undefined
        // behaviour.
        if (c.rows > 0) {
            EXPECT_EQ(report.episodes.rows[0].label, text::utf8ToGbk(c.firstLabel));
            EXPECT_EQ(report.episodes.rows[0].address, "http://" + portal_->host() + c.firstPath);
        }
        // The menu does not depend on the title searched for, so the same two groups of 8 and 4
        // titles are expected in every case.
        ASSERT_EQ(report.menu.size(), 2U);
        EXPECT_EQ(report.menu[0].second.size(), 8U);
        EXPECT_EQ(report.menu[1].second.size(), 4U);

        // The recording alone gives the same run.
        auto replay = ReplayFetcher::open(folder, why);
        ASSERT_TRUE(replay) << why;
        RuleRunner offline(rule, *replay);
        const RunReport replayed = offline.run({.title = text::utf8ToGbk(c.title)});
        EXPECT_EQ(replayed.episodes.rows, report.episodes.rows);
        EXPECT_EQ(replayed.menu, report.menu);
    }
    std::filesystem::remove_all(folder);
}

// A replay answers the recorded requests only: another title's search is not in it, the menu lists are.
TEST_F(BuiltinOnSamplePortal, AReplayAnswersOnlyWhatWasRecorded) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmora-rule-other-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const Rule rule = builtinOn(*portal_);
    auto network = networkFetcher();
    RecordingFetcher recorder(*network, folder);
    RuleRunner live(rule, recorder);
    live.run({.title = text::utf8ToGbk("白鹭归来")});
    std::string why;
    ASSERT_TRUE(recorder.save(why)) << why;
    auto replay = ReplayFetcher::open(folder, why);
    ASSERT_TRUE(replay) << why;
    RuleRunner offline(rule, *replay);
    const RunReport report = offline.run({.title = "x"});
    ASSERT_EQ(report.steps.size(), 3U);  // the search, then the two menu lists
    ASSERT_EQ(report.steps[0].requests.size(), 1U);
    // The message carries the method and the full address. The title's one byte, x, is 0x78 and
    // goes out as %78: this rule escapes even plain ASCII letters.
    EXPECT_EQ(report.steps[0].requests[0].failure,
              "not in the recorded fixtures: GET http://" + portal_->host() + "/index.php?kw=%78");
    // With no search answer there is no candidate and so no title step, which is why three steps
    // remain. The failed search does not stop the menu lists, as the next check shows.
    EXPECT_TRUE(report.candidates.empty());
    EXPECT_EQ(report.menu[0].second.size(), 8U);
    std::filesystem::remove_all(folder);
}

// The second sample portal's shipped rule (a JSON search, several candidates, episodes grouped by
// source) on that portal, live and from a recording.
TEST(SecondPortalRule, JsonSearchAndGroupedEpisodesLiveAndReplayed) {
    portal::QingyouPortal qingyou;
    ASSERT_TRUE(qingyou.listening());
    LoadedRule loaded = loadRuleFile(std::string(VELMORA_SOURCE_ROOT) + "/data/portals/qingyou.toml");
    // The streamed message is evaluated only when the assertion fails, so errors.front() is not
    // touched after a successful load.
    ASSERT_TRUE(loaded.rule) << loaded.errors.front().located();
    Rule rule = std::move(*loaded.rule);
    // Has to come before the runner is built, or the run would go to the hosts named in the
    // shipped file.
    ASSERT_EQ(overrideHosts(rule, {{"site", qingyou.host()}}), "");
    rule.portal.minIntervalMs = 0;  // the pace has its own test; this one reads six pages

    struct PickCase {
        // Counts from 1: pick 2 opens the page of candidates[1], the xueyuan2 title.
        std::size_t pick;
        std::size_t rows;
        EpisodeRow first;
        EpisodeRow last;
    };
    const std::string base = "http://" + qingyou.host();
    // First and last row together pin the order, source by source. With pick 1 the last row is
    // episode 28 of source 3 while the count is 88, so numbering restarts within a source and the
    // rows of all sources are joined in one list.
    const PickCase cases[] = {
        {1,
         88,
         {"极速云 第1集", base + "/play/xueyuan/1/1.html"},
         {"备用源 第28集", base + "/play/xueyuan/3/28.html"}},
        {2,
         15,
         {"极速云 第1集", base + "/play/xueyuan2/1/1.html"},
         {"高清源 第7集", base + "/play/xueyuan2/2/7.html"}},
    };
    const auto folder =
        std::filesystem::temp_directory_path() / ("velmora-rule-qingyou-" + std::to_string(::getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        // The two picks open different title pages; clearing the folder makes each replay rely on
        // its own recording.
        std::filesystem::remove_all(folder);
        auto network = networkFetcher();
        RecordingFetcher recorder(*network, folder);
        RuleRunner live(rule, recorder);
        const RunReport report = live.run({.title = text::utf8ToGbk("雪原追光"), .pick = c.pick});
        std::string why;
        ASSERT_TRUE(recorder.save(why)) << why;
        ASSERT_EQ(report.candidates.size(), 2U);
        EXPECT_EQ(report.candidates[1].title, "雪原追光 第二季");
        // The expected link and poster are absolute addresses on the overridden host.
        EXPECT_EQ(report.candidates[1].link, base + "/detail/xueyuan2.html");
        EXPECT_EQ(report.candidates[1].poster, base + "/static/poster/xueyuan2.png");
        EXPECT_EQ(report.episodes.matchedLayout, 0);
        ASSERT_EQ(report.episodes.rows.size(), c.rows);
        EXPECT_EQ(report.episodes.rows.front(), c.first);
        EXPECT_EQ(report.episodes.rows.back(), c.last);
        ASSERT_EQ(report.menu.size(), 1U);
        EXPECT_EQ(report.menu[0].second.size(), 8U);

        auto replay = ReplayFetcher::open(folder, why);
        ASSERT_TRUE(replay) << why;
        RuleRunner offline(rule, *replay);
        // The pick must equal the live one, since the other candidate's pages were not recorded in
        // this round.
        const RunReport replayed = offline.run({.title = text::utf8ToGbk("雪原追光"), .pick = c.pick});
        EXPECT_EQ(replayed.episodes.rows, report.episodes.rows);
    }
    std::filesystem::remove_all(folder);
}

// A server that records what arrives and answers by path: /redirect-out sends the client to another
// port, /redirect-in to /list, /post echoes, anything else a page linking to link.
class Recorder {
public:
    explicit Recorder(std::string outside = {}) : outside_(std::move(outside)) {}
    void handle(const loopback::Request& request, loopback::Connection& connection) {
        {
            // Both lists grow under one lock, so index i means the same request in requests_ and
            // arrivals_. The lock ends before the reply is sent.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            arrivals_.push_back(std::chrono::steady_clock::now());
        }
        loopback::Response response;
        if (request.path == "/redirect-out") {
            response = {302, "Found", {{"Location", outside_ + "/stolen"}}, ""};
        } else if (request.path == "/redirect-in") {
            response = {301, "Moved", {{"Location", "/list"}}, ""};
        } else if (request.path == "/far-link") {
            response.body = "<a href='" + outside_ + "/title'>far</a>";
        } else {
            // One page plays every part for the rule from ruleText: its link is the search result
            // and the episode address, its list item the episode label and the menu title. /post
            // and /list get it too.
            response.body = "<a href='/t/1'>one</a><li>Ep</li>";
        }
        connection.respond(response);
    }
    // Returns a copy, so the caller can read it without the lock while the server goes on
    // recording.
    std::vector<loopback::Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::chrono::steady_clock::time_point> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

private:
    std::string outside_;
    std::mutex mutex_;
    std::vector<loopback::Request> requests_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
};

// The places of the two optional parts matter, because a TOML key belongs to the table header
// above it: extra lands in [portal], search in [search] after its url. Both must end in a newline.
// The menu list address is /redirect-in, so a complete run with this rule includes one redirect.
std::string ruleText(const std::string& host, const std::string& searchPath, const std::string& extra = {},
                     const std::string& search = {}) {
    return "format = 1\n[portal]\nid = \"t\"\nname = \"T\"\nuser_agent = \"RuleAgent/1\"\n"
           "referer = \"http://{site}/home\"\n" +
           extra + "[hosts]\nsite = \"" + host + "\"\n[search]\nurl = \"http://{site}" + searchPath + "\"\n" +
           search +
           "[results]\nlink = { xpath = \"//a/@href\" }\n[[episodes.layouts]]\nlabel = { xpath = \"//li\" }\n"
           "address = { xpath = \"//a/@href\" }\n[[menu.lists]]\ngroup = \"G\"\nurl = "
           "\"http://{site}/redirect-in\"\n"
           "titles = { xpath = \"//li\" }\n";
}

Rule load(const std::string& text) {
    LoadedRule loaded = loadRule(text, "t.toml");
    EXPECT_TRUE(loaded.rule) << (loaded.errors.empty() ? "" : loaded.errors.front().located());
    // A rule that failed to load becomes an empty one; the test is already marked as failed and
    // goes on without reading an empty optional.
    return loaded.rule.value_or(Rule());
}

TEST(RuleRunner, UndeclaredHostsAreNeverRequested) {
    Recorder outside;
    // The handler refers to the Recorder by reference, so the Recorder is declared first and
    // outlives the server.
    loopback::LoopbackServer outsideServer([&](const auto& r, auto& c) { outside.handle(r, c); });
    Recorder site(outsideServer.baseUrl());
    loopback::LoopbackServer siteServer([&](const auto& r, auto& c) { site.handle(r, c); });
    const std::string host = "127.0.0.1:" + std::to_string(siteServer.port());

    struct RefusalCase {
        const char* name;
        const char* searchPath;
        std::string refusal;  // of the last request of the search or title step
    };
    // The two cases are refused at different points: the first inside the search step, at the hop
    // after the 302; the second in the title step, after a search that succeeded.
    const RefusalCase cases[] = {
        {"a redirect to another port", "/redirect-out?q={title}",
         "refused: host 127.0.0.1:" + std::to_string(outsideServer.port()) + " is not declared in [hosts]"},
        {"a result linking to another port", "/far-link?q={title}",
         "refused: host 127.0.0.1:" + std::to_string(outsideServer.port()) + " is not declared in [hosts]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rule rule = load(ruleText(host, c.searchPath));
        auto network = networkFetcher();
        RuleRunner runner(rule, *network);
        const RunReport report = runner.run({.title = "x"});
        std::vector<std::string> refusals;
        for (const auto& step : report.steps) {
            for (const auto& request : step.requests) {
                if (request.failure.starts_with("refused")) {
                    refusals.push_back(request.failure);
                }
            }
        }
        // Comparing the whole list also proves that nothing else was refused: the menu's redirect
        // stays on the declared host and must go through.
        EXPECT_EQ(refusals, std::vector<std::string>{c.refusal});
    }
    // The report only says what the runner claims; the other server's own log shows that no
    // request arrived, over both cases.
    EXPECT_EQ(outside.requests().size(), 0U);
}

TEST(RuleRunner, RedirectsOnDeclaredHostsAreFollowedHopByHop) {
    Recorder site;
    loopback::LoopbackServer server([&](const auto& r, auto& c) { site.handle(r, c); });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    const Rule rule = load(ruleText(host, "/search?q={title}"));
    auto network = networkFetcher();
    RuleRunner runner(rule, *network);
    const RunReport report = runner.run({.title = "x"});
    ASSERT_EQ(report.steps.size(), 3U);
    // The steps are in running order: search, title page, menu list.
    const StepTrace& menu = report.steps[2];
    // Each hop is a request of its own in the trace: the 301 from /redirect-in, then the 200 from
    // /list.
    ASSERT_EQ(menu.requests.size(), 2U);
    EXPECT_EQ(menu.requests[0].status, 301);
    EXPECT_EQ(menu.requests[1].url, "http://" + host + "/list");
    EXPECT_EQ(menu.requests[1].status, 200);
    ASSERT_EQ(report.menu.size(), 1U);
    EXPECT_EQ(report.menu[0].second, TextArray{"Ep"});
    // The page's relative link /t/1 comes out as an absolute address on the host that served it.
    EXPECT_EQ(report.episodes.rows, (std::vector<EpisodeRow>{{"Ep", "http://" + host + "/t/1"}}));
}

TEST(RuleRunner, HeadersFormAndIntervalGoOutAsTheRuleSays) {
    Recorder site;
    loopback::LoopbackServer server([&](const auto& r, auto& c) { site.handle(r, c); });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The first extra text sets the pace in [portal]; the second turns the search into a form post
    // in [search].
    const Rule rule = load(ruleText(host, "/post", "min_interval_ms = 150\n",
                                    "method = \"post\"\nform = { kw = \"{title}\", page = \"1 2\" }\n"
                                    "title_escape = \"unreserved\"\n"));
    auto network = networkFetcher();
    RuleRunner runner(rule, *network);
    runner.run({.title = text::utf8ToGbk("白a")});
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 4U);  // search, title page, menu redirect, menu list
    EXPECT_EQ(requests[0].method, "POST");
    // The title is passed in through utf8ToGbk but goes out as UTF-8: 白 becomes the three bytes E7
    // 99 BD, while the letter a stays as it is under the unreserved escape. The space in the fixed
    // field goes out as %20, not as a plus sign.
    EXPECT_EQ(requests[0].body, "kw=%E7%99%BDa&page=1%202");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("User-Agent"), "RuleAgent/1");
    EXPECT_EQ(requests[0].header("Referer"), "http://" + host + "/home");
    const auto arrivals = site.arrivals();
    // Four arrivals give three gaps, and the one between the menu's redirect and its target is
    // among them, so a followed redirect has to wait its turn as well.
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 150ms) << "between requests " << i << " and " << i + 1;
    }
}

}  // namespace
}  // namespace velmora::rules
