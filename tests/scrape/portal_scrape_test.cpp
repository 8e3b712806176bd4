// The workers against the sample portal over real HTTP: every catalogue title through the chain, the
// roller menu from the list pages, chains running side by side, and a shut-down during a request.

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "http/CancelToken.h"
#include "http/FetchPageText.h"
#include "http/WebRequest.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"
#include "sample-portal/PortalPages.h"
#include "scrape/Markers.h"
#include "scrape/PageWorkers.h"
#include "scrape/PortalClient.h"
#include "scrape/RollerMenuLoader.h"
#include "support/RecordingSinks.h"
#include "text/CodePage.h"

namespace velmora::scrape {
namespace {

using namespace std::chrono_literals;
using portal::CatalogueTitle;
using portal::Layout;
using velmora::testing::Row;

class PortalScrapeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { portal_ = new portal::Portal(); }
    static void TearDownTestSuite() {
        delete portal_;
        portal_ = nullptr;
    }

    PortalScrapeTest() {
        config_.searchHost = config_.mainHost = portal_->host();
        context_ = WorkerContext::create(state_,
                                         {.fetchPage = [this](const Text& address) { return fetch(address); },
                                          .cancelTransfers = [this] { cancel_.cancel(); },
                                          .episodes = sinks_,
                                          .menu = sinks_});
    }
    ~PortalScrapeTest() override { EXPECT_TRUE(context_->shutDown(5s)); }
    void SetUp() override { ASSERT_TRUE(portal_->listening()); }

    // webRequest with only an address, as the app binds it; records which addresses were asked for.
    Text fetch(const Text& address) {
        {
            std::lock_guard lock(mutex_);
            fetched_.push_back(address);
            changed_.notify_all();
        }
        return http::webRequest({.address = address}, cancel_);
    }

    bool waitForFetchOf(const Text& address) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] {
            return std::find(fetched_.begin(), fetched_.end(), address) != fetched_.end();
        });
    }

    static Text titleAddress(const CatalogueTitle& title) {
        return portal_->baseUrl() + portal::titlePath(title);
    }

    // Rows of the title's pages, filtered out of everything the sinks received.
    std::vector<Row> rowsOf(const CatalogueTitle& title) const {
        std::vector<Row> rows;
        for (const Row& row : sinks_->rows()) {
            if (row.address.find("/" + title.id + "/") != Text::npos ||
                row.address.find("/" + title.id + ".html") != Text::npos) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    static portal::Portal* portal_;
    hosts::HostConfig config_;
    http::CancelToken cancel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Text> fetched_;
    std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
    std::shared_ptr<velmora::testing::RecordingSinks> sinks_ =
        std::make_shared<velmora::testing::RecordingSinks>();
    std::shared_ptr<WorkerContext> context_;
};

portal::Portal* PortalScrapeTest::portal_ = nullptr;

// What the chain must list for a title: its labels in page order, and how many workers fetched it.
std::vector<Text> expectedLabels(const CatalogueTitle& title) {
    std::vector<Text> labels;
    for (int i = 1; i <= title.parts; ++i) {
        switch (title.layout) {
            case Layout::Episodes:
                labels.push_back(std::to_string(i));
                break;
            case Layout::Tiles:
                labels.push_back(text::utf8ToGbk(title.partNames[static_cast<std::size_t>(i - 1)]));
                break;
            case Layout::Sources:
                labels.push_back(Text(markers::kViewingSource) + std::to_string(i));
                break;
            case Layout::None:
                break;
        }
    }
    return labels;
}

std::size_t expectedFetches(Layout layout) {
    switch (layout) {
        case Layout::Episodes:
            return 1;
        case Layout::Tiles:
            return 2;
        case Layout::Sources:
        case Layout::None:
            break;
    }
    return 3;
}

TEST_F(PortalScrapeTest, EveryCatalogueTitleFillsTheListThroughTheChain) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        const std::size_t before = portal_->requestCount(portal::titlePath(title));
        const std::size_t rowsBefore = sinks_->rows().size();
        startPageWorkers(context_, titleAddress(title));
        ASSERT_TRUE(context_->waitIdle(20s));

        const std::vector<Row> all = sinks_->rows();
        const std::vector<Row> rows(all.begin() + static_cast<std::ptrdiff_t>(rowsBefore), all.end());
        std::vector<Text> labels;
        for (const Row& row : rows) {
            labels.push_back(row.label);
            EXPECT_TRUE(row.address.starts_with("http://" + portal_->host() + "/")) << row.address;
        }
        EXPECT_EQ(labels, expectedLabels(title));
        EXPECT_EQ(portal_->requestCount(portal::titlePath(title)) - before, expectedFetches(title.layout));
        // Every address a row holds is a page the portal serves.
        for (const Row& row : rows) {
            EXPECT_EQ(testing::get(row.address).status, 200) << row.address;
        }
    }
}

TEST_F(PortalScrapeTest, RollerMenuListsTheTitlesOfBothListPages) {
    state_->g_pageHtml.replace(text::utf8ToGbk(http::fetchPageText(hosts::tvSeriesListAddress(config_))));
    state_->g_animeListHtml.replace(text::utf8ToGbk(http::fetchPageText(hosts::animeListAddress(config_))));
    startRollerMenuLoader(context_);
    ASSERT_TRUE(context_->waitIdle(10s));
    std::vector<Text> tvSeries;
    std::vector<Text> anime;
    for (const CatalogueTitle& title : portal::catalogue()) {
        (title.group == portal::Group::Anime ? anime : tvSeries).push_back(text::utf8ToGbk(title.name));
    }
    EXPECT_EQ(sinks_->group(kTvSeriesGroup), tvSeries);
    EXPECT_EQ(sinks_->group(kAnimeGroup), anime);
}

// Two searches in quick succession: the second chain starts while the first is still in its request,
// which the server holds until the second chain's request has arrived. Both complete, each with its
// own title's rows in page order.
TEST_F(PortalScrapeTest, TwoChainsAtOnceEachListTheirOwnTitle) {
    const CatalogueTitle& series = *portal::findTitleById("qingshixiang");
    const CatalogueTitle& tiles = *portal::findTitleById("bailu");
    std::mutex heldMutex;
    std::condition_variable secondArrived;
    bool tilesRequested = false;
    bool seriesHeldUntilThen = false;
    loopback::LoopbackServer site([&](const loopback::Request& request, loopback::Connection& connection) {
        const CatalogueTitle& title = request.path == portal::titlePath(series) ? series : tiles;
        {
            std::unique_lock lock(heldMutex);
            if (&title == &series) {
                seriesHeldUntilThen = secondArrived.wait_for(lock, 10s, [&] { return tilesRequested; });
            } else {
                tilesRequested = true;
                secondArrived.notify_all();
            }
        }
        loopback::Response response;
        response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        // The rows point at the portal, as its own title pages do.
        response.body = portal::titlePage(title, portal_->host(), "utf-8");
        connection.respond(response);
    });
    startPageWorkers(context_, site.baseUrl() + portal::titlePath(series));
    ASSERT_TRUE(waitForFetchOf(site.baseUrl() + portal::titlePath(series)));
    startPageWorkers(context_, site.baseUrl() + portal::titlePath(tiles));
    ASSERT_TRUE(context_->waitIdle(20s));
    {
        const std::lock_guard lock(heldMutex);
        EXPECT_TRUE(seriesHeldUntilThen);
    }

    for (const CatalogueTitle* title : {&series, &tiles}) {
        SCOPED_TRACE(title->id);
        std::vector<Text> labels;
        for (const Row& row : rowsOf(*title)) {
            labels.push_back(row.label);
        }
        EXPECT_EQ(labels, expectedLabels(*title));
    }
    EXPECT_EQ(sinks_->rows().size(), static_cast<std::size_t>(series.parts + tiles.parts));
}

// A search worker replaces g_pageHtml while the roller-menu loader reads the list pages.
TEST_F(PortalScrapeTest, RollerMenuLoadRacingASearch) {
    const Text tvSeriesPage = text::utf8ToGbk(http::fetchPageText(hosts::tvSeriesListAddress(config_)));
    state_->g_pageHtml.replace(tvSeriesPage);
    state_->g_animeListHtml.replace(text::utf8ToGbk(http::fetchPageText(hosts::animeListAddress(config_))));
    const CatalogueTitle& title = *portal::findTitleById("xingsha");
    startPageWorkers(context_, titleAddress(title));
    startRollerMenuLoader(context_);
    startPageWorkers(context_, titleAddress(title));
    ASSERT_TRUE(context_->waitIdle(20s));

    std::vector<Text> tvSeries;
    for (const CatalogueTitle& t : portal::catalogue()) {
        if (t.group == portal::Group::TvSeries) {
            tvSeries.push_back(text::utf8ToGbk(t.name));
        }
    }
    EXPECT_EQ(sinks_->group(kTvSeriesGroup), tvSeries);
    EXPECT_EQ(rowsOf(title).size(), 2U * static_cast<std::size_t>(title.parts));
    EXPECT_NE(state_->g_pageHtml.copy(), tvSeriesPage);
}

// Closing the window while a worker waits on a server that never answers: the shut-down cancels the
// transfer instead of waiting out the request's 30-second time-out.
TEST_F(PortalScrapeTest, ShutDownCancelsARequestToASilentServer) {
    std::promise<void> arrived;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    loopback::LoopbackServer silent([&arrived, released](const loopback::Request&, loopback::Connection&) {
        arrived.set_value();
        released.wait_for(30s);
    });
    startPageWorkers(context_, silent.baseUrl() + "/tv/slow.html");
    ASSERT_EQ(arrived.get_future().wait_for(10s), std::future_status::ready);

    // The server holds the request and the request's own time-out is 30 seconds: only the cancellation
    // ends it within this (generous) limit. How fast it ends is the benchmarks' business.
    EXPECT_TRUE(context_->shutDown(20s));
    EXPECT_TRUE(cancel_.cancelled());
    EXPECT_TRUE(sinks_->rows().empty());
    release.set_value();
}

}  // namespace
}  // namespace velmora::scrape
