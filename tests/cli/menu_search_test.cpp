// menu and search against the sample portal: the start-up list pages and the search address.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"

namespace velmora::cli::test {
namespace {

class CliPortalCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        portal_ = std::make_unique<portal::Portal>();
        ASSERT_TRUE(portal_->listening());
    }
    static void TearDownTestSuite() { portal_.reset(); }

    // The roller menu as the command prints it, from the catalogue in page order.
    static std::string expectedMenu(bool withTv, bool withAnime) {
        std::string tv = "最新电视剧：\n";
        std::string anime = "最火动漫：\n";
        for (const portal::CatalogueTitle& title : portal::catalogue()) {
            if (title.group == portal::Group::TvSeries && withTv) {
                tv += "  " + title.name + "\n";
            } else if (title.group == portal::Group::Anime && withAnime) {
                anime += "  " + title.name + "\n";
            }
        }
        return tv + anime;
    }

    static std::string unreachableUrl() {
        loopback::LoopbackServer gone([](const loopback::Request&, loopback::Connection&) {});
        return gone.baseUrl() + "/list";
    }

    static inline std::unique_ptr<portal::Portal> portal_;
};

TEST_F(CliPortalCommands, MenuFromGivenPages) {
    const CliResult r =
        runCli({"menu", portal_->baseUrl() + "/dianshi/list.php?cat=all&year=all&act=all&area=all",
                portal_->baseUrl() + "/dongman/list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedMenu(true, true));
    EXPECT_EQ(r.err, "");
}

// Without URLs the main site comes from the environment, as in the program.
TEST_F(CliPortalCommands, MenuFromConfiguredMainSite) {
    CliOptions options;
    options.env = {{"VELMORA_MAIN_HOST", portal_->host()}};
    const std::size_t tvBefore = portal_->requestCount("/dianshi/list.php");
    const std::size_t animeBefore = portal_->requestCount("/dongman/list");
    const CliResult r = runCli({"menu"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedMenu(true, true));
    EXPECT_EQ(portal_->requestCount("/dianshi/list.php"), tvBefore + 1);
    EXPECT_EQ(portal_->requestCount("/dongman/list"), animeBefore + 1);
}

// Each group depends on its own page only; with neither page the job has failed.
TEST_F(CliPortalCommands, MenuWithUnreachablePages) {
    const std::string gone = unreachableUrl();
    const CliResult animeMissing = runCli({"menu", portal_->baseUrl() + "/dianshi/list.php", gone});
    EXPECT_EQ(animeMissing.exitCode, 0) << animeMissing.err;
    EXPECT_EQ(animeMissing.out, expectedMenu(true, false));
    EXPECT_NE(animeMissing.err.find("anime group is empty: nothing could be fetched from " + gone),
              std::string::npos)
        << animeMissing.err;

    // A page that loads but carries no titles is told apart from one that did not load.
    const CliResult noTitles = runCli({"menu", portal_->baseUrl() + "/", gone});
    EXPECT_EQ(noTitles.exitCode, 1);
    EXPECT_NE(noTitles.err.find("tvSeries group is empty: no title markers on "), std::string::npos)
        << noTitles.err;
    EXPECT_NE(noTitles.err.find("velmora-cli menu: no titles in either group"), std::string::npos)
        << noTitles.err;
}

TEST_F(CliPortalCommands, MenuJson) {
    const CliResult r =
        runCli({"menu", "--json", portal_->baseUrl() + "/dianshi/list.php", unreachableUrl()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string tv;
    for (const portal::CatalogueTitle& title : portal::catalogue()) {
        if (title.group == portal::Group::TvSeries) {
            tv += (tv.empty() ? "\"" : ", \"") + title.name + "\"";
        }
    }
    EXPECT_EQ(r.out, "{\n  \"tvSeries\": [" + tv + "],\n  \"anime\": []\n}\n");
}

TEST_F(CliPortalCommands, MenuNeedsBothUrlsOrNone) {
    const CliResult r = runCli({"menu", portal_->baseUrl() + "/dianshi/list.php"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("give both TV_URL and ANIME_URL, or neither"), std::string::npos) << r.err;
}

// The printed address is the one the loader view would load: the portal answers it with the title.
TEST_F(CliPortalCommands, SearchAddressFindsTheTitle) {
    const portal::CatalogueTitle& title = portal::catalogue().front();
    CliOptions options;
    options.env = {{"VELMORA_SEARCH_HOST", portal_->host()}};
    const CliResult r = runCli({"search", title.name}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string encoded;
    for (unsigned char c : title.name) {
        static const char* hex = "0123456789ABCDEF";
        encoded += {'%', hex[c >> 4], hex[c & 15]};
    }
    EXPECT_EQ(r.out, portal_->baseUrl() + "/index.php?kw=" + encoded + "\n");

    const std::string address = r.out.substr(0, r.out.size() - 1);
    const CliResult page = runCli({"fetch", address});
    EXPECT_EQ(page.exitCode, 0) << page.err;
    EXPECT_NE(page.out.find("b-mainpic"), std::string::npos);
    EXPECT_NE(page.out.find(title.name), std::string::npos);
}

// A host variable that is not a plain host[:port] keeps the default instead of reshaping the address.
TEST_F(CliPortalCommands, SearchIgnoresMalformedHostVariable) {
    CliOptions unset;
    unset.env = {{"VELMORA_SEARCH_HOST", ""}};
    const CliResult byDefault = runCli({"search", "a"}, unset);
    EXPECT_EQ(byDefault.exitCode, 0) << byDefault.err;
    EXPECT_TRUE(byDefault.out.starts_with("http://127.0.0.1:")) << byDefault.out;

    CliOptions malformed;
    malformed.env = {{"VELMORA_SEARCH_HOST", "evil.example/path?x="}};
    const CliResult r = runCli({"search", "a"}, malformed);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, byDefault.out);
}

}  // namespace
}  // namespace velmora::cli::test
