// A close ends the transfers outside the page workers' chain too: the start-up list pages and the
// poster, each held by a loopback server that never answers on its own. The shut-down's bounded wait
// only succeeds when the cancel reached the transfer (their own time-out is far longer).

#include <chrono>

#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "scrape/FakeLoaderView.h"
#include "session/Session.h"
#include "support/RecordingSinks.h"
#include "support/StaticPages.h"

namespace velmora::session {
namespace {

using namespace std::chrono_literals;
using scrape::testing::FakeElement;
using scrape::testing::FakeLoaderWindows;

TEST(SessionClose, ClosingDuringASlowListPageEndsItsFetch) {
    velmora::testing::StaticPages portal;
    portal.set("/dianshi/list.php", "<html></html>");
    portal.set("/dongman/list", "<html></html>");
    portal.hold("/dianshi/list.php");
    hosts::HostConfig hosts;
    hosts.mainHost = portal.host();
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    Session session({.hosts = hosts});
    session.attach({.menu = sinks});

    session.startUpInBackground();
    ASSERT_TRUE(portal.waitForRequest("/dianshi/list.php", 10s));
    EXPECT_TRUE(session.shutDown());
    // The second list page is not requested once the token is cancelled.
    EXPECT_EQ(portal.requests("/dongman/list"), 0);
    EXPECT_TRUE(sinks->items().empty());
    portal.releaseAll();
}

TEST(SessionClose, ClosingDuringASlowPosterEndsItsDownload) {
    velmora::testing::StaticPages portal;
    portal.set("/poster.png", "PNG", "image/png");
    portal.set("/title.html", "<html></html>");
    portal.hold("/poster.png");

    auto document = std::make_shared<scrape::testing::FakeDocument>();
    const Text block = "<div class=\"b-mainpic\"></div>";
    const std::vector<FakeElement> inside = {
        {"div", {{"className", Text("b-mainpic")}, {"outerHTML", block}}},
        {"a", {{"href", Text(portal.url("/title.html"))}, {"innerText", Text("link")}}},
        {"img", {{"src", Text(portal.url("/poster.png"))}}}};
    document->load(inside);
    document->onWrite(block, inside);
    FakeLoaderWindows windows(document);
    auto sinks = std::make_shared<velmora::testing::RecordingSinks>();
    Session session({.windows = &windows});
    session.attach({.episodes = sinks, .poster = sinks});

    session.beginSearch("甲");
    ASSERT_TRUE(session.completeSearch(FakeLoaderWindows::kView));
    ASSERT_TRUE(portal.waitForRequest("/poster.png", 10s));
    EXPECT_TRUE(session.shutDown());
    EXPECT_TRUE(sinks->posters().empty());
    EXPECT_EQ(portal.requests("/title.html"), 0);
    portal.releaseAll();
}

}  // namespace
}  // namespace velmora::session
