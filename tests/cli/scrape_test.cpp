// scrape against the sample portal: the worker chain on every title page of the catalogue.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/Portal.h"
#include "sample-portal/PortalPages.h"

namespace velmora::cli::test {
namespace {

using portal::CatalogueTitle;
using portal::Layout;

// getline drops the line end and yields no extra entry after a final one: "a\nb\n" gives two lines
// and an empty text gives none, so the size can be compared directly with a row count.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// One portal serves the whole suite, so its request counters keep growing from test to test.
// Checks on them have to compare a count taken before the command with one taken after it.
class CliScrape : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        portal_ = std::make_unique<portal::Portal>();
        ASSERT_TRUE(portal_->listening());
    }
    // Stops the portal when the suite ends instead of leaving it to the destruction of static
    // objects at program exit.
    static void TearDownTestSuite() { portal_.reset(); }

    static std::string pageUrl(const CatalogueTitle& title) {
        return portal_->baseUrl() + portal::titlePath(title);
    }

    static inline std::unique_ptr<portal::Portal> portal_;
};

// Each layout ends the chain at its own worker: the report names it, the fetch count says how far the
// chain went, and the portal saw exactly that many requests for the page.
TEST_F(CliScrape, EveryCatalogueTitleInItsLayout) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        // The path without the host is the key of the portal's counter, the same path that pageUrl
        // appends to the base URL.
        const std::size_t before = portal_->requestCount(portal::titlePath(title));
        const CliResult r = runCli({"scrape", pageUrl(title)});
        const std::vector<std::string> rows = lines(r.out);

        // These starting values already describe a page that no worker matches: the chain runs to
        // its end, which takes three fetches.
        const char* layout = "none";
        int fetches = 3;
        switch (title.layout) {
            case Layout::Episodes:
                layout = "episodes";
                fetches = 1;
                break;
            case Layout::Tiles:
                layout = "tiles";
                fetches = 2;
                break;
            // Fetches stays at 3, since this layout is found by the last worker. The count alone
            // therefore cannot tell it from a page without a match; the layout name does.
            case Layout::Sources:
                layout = "sources";
                break;
            case Layout::None:
                break;
        }
        // A title without a layout must give no rows, whatever its parts field holds.
        const std::size_t expectedRows =
            title.layout == Layout::None ? 0 : static_cast<std::size_t>(title.parts);
        EXPECT_NE(r.err.find(std::string("layout: ") + layout + ", rows: " + std::to_string(expectedRows) +
                             ", fetches: " + std::to_string(fetches) + "\n"),
                  std::string::npos)
            << r.err;
        // Each worker requests the page again instead of reusing the earlier body, so a tiles page
        // raises the counter by 2.
        EXPECT_EQ(portal_->requestCount(portal::titlePath(title)) - before,
                  static_cast<std::size_t>(fetches));
        // This has to stop the test on a mismatch, because the loop below uses the row index to
        // read partNames.
        ASSERT_EQ(rows.size(), expectedRows) << r.out;

        if (title.layout == Layout::None) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("velmora-cli scrape: no layout matched the page"), std::string::npos)
                << r.err;
            // There are no rows to check and the exit code is 1, so the success checks below must
            // be skipped.
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A row is a label, a tab and an address. The split is at the first tab, so any later
            // one would stay in the address.
            const std::size_t tab = rows[i].find('\t');
            ASSERT_NE(tab, std::string::npos) << rows[i];
            const std::string label = rows[i].substr(0, tab);
            const std::string address = rows[i].substr(tab + 1);
            EXPECT_TRUE(address.starts_with("http://")) << rows[i];
            switch (title.layout) {
                // Labels count from 1 while i counts from 0: the row at index 0 is labelled "1".
                case Layout::Episodes:
                    EXPECT_EQ(label, std::to_string(i + 1));
                    break;
                case Layout::Tiles:
                    EXPECT_EQ(label, title.partNames[i]);
                    break;
                case Layout::Sources:
                    EXPECT_EQ(label, "观看来源" + std::to_string(i + 1));
                    break;
                case Layout::None:
                    break;
            }
        }
    }
}

TEST_F(CliScrape, JsonRows) {
    // Takes the first title with the sources layout, whose labels are Chinese and so also show
    // that JSON output leaves such characters unescaped.
    const CatalogueTitle* title = nullptr;
    for (const CatalogueTitle& candidate : portal::catalogue()) {
        if (candidate.layout == Layout::Sources) {
            title = &candidate;
            break;
        }
    }
    ASSERT_NE(title, nullptr);
    const CliResult r = runCli({"scrape", "--json", pageUrl(*title)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Addresses are the portal's; check the shape around them.
    ASSERT_TRUE(r.out.starts_with("[\n")) << r.out;
    // The last object is followed directly by the line break and the closing bracket, with no
    // comma.
    EXPECT_TRUE(r.out.ends_with("\"}\n]\n")) << r.out;
    const std::vector<std::string> json = lines(r.out);
    // The two extra lines are the brackets. With 3 parts there are 5 lines, and the rows are
    // json[1] to json[3], which is why the loop starts at 1.
    ASSERT_EQ(json.size(), static_cast<std::size_t>(title->parts) + 2) << r.out;
    for (int i = 1; i <= title->parts; ++i) {
        EXPECT_TRUE(json[static_cast<std::size_t>(i)].starts_with(
            "  {\"label\": \"观看来源" + std::to_string(i) + "\", \"address\": \"http://"))
            << json[static_cast<std::size_t>(i)];
    }
}

// A failing request is reported with its numbered text; every worker of the chain still ran.
TEST_F(CliScrape, FailedFetchReportsTheNumberedText) {
    // The address has no scheme, so it cannot be parsed as a URL. The reported 3 fetches are thus
    // attempts, not pages received.
    const CliResult r = runCli({"scrape", "127.0.0.1/tv/page.html"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("layout: none, rows: 0, fetches: 3\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("velmora-cli scrape: 701 解析URL地址失败!\n"), std::string::npos) << r.err;
}

TEST_F(CliScrape, EmptyUrlIsBadUsage) {
    // An empty operand is bad usage and exits with 2, unlike the malformed address above, which
    // goes through the chain and exits with 1.
    const CliResult r = runCli({"scrape", ""});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("URL is empty"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velmora::cli::test
