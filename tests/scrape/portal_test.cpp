// The sample portal itself: what it serves, in which encoding, and that its playback lines answer the
// prefixes the program builds.

#include "sample-portal/Portal.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "sample-portal/Catalogue.h"
#include "sample-portal/PortalPages.h"
#include "sample-portal/TlsIdentityFiles.h"
#include "scrape/HostConfig.h"
#include "scrape/PortalClient.h"
#include "text/CodePage.h"

namespace velmora::scrape {
namespace {

using portal::CatalogueTitle;
using testing::get;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

HostConfig configFor(const portal::Portal& p) {
    HostConfig config;
    config.searchHost = config.mainHost = p.host();
    for (int line = 0; line < kPlaybackLineCount; ++line) {
        config.lineHosts[static_cast<std::size_t>(line)] = p.lineHost(line);
    }
    return config;
}

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(portal_.listening()); }

    portal::Portal portal_;
    HostConfig config_ = configFor(portal_);
};

TEST_F(PortalTest, SearchFindsEveryCatalogueTitleWithOnePosterBlock) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        const auto result = get(searchAddress(config_, text::utf8ToGbk(title.name)));
        ASSERT_EQ(result.status, 200);
        EXPECT_EQ(occurrences(result.body, "<div class=\"b-mainpic\">"), 1U);
        const std::string block = result.body.substr(result.body.find("<div class=\"b-mainpic\">"));
        const std::string blockEnd = block.substr(0, block.find("</div>"));
        EXPECT_EQ(occurrences(blockEnd, "<img "), 1U);
        EXPECT_NE(blockEnd.find("href=\"" + portal::titlePath(title) + "\""), std::string::npos);
        EXPECT_EQ(get(portal_.baseUrl() + portal::titlePath(title)).status, 200);
    }
}

TEST_F(PortalTest, AnUnknownTitleGetsNoBlockAndItsKeywordIsEscaped) {
    const auto result = get(searchAddress(config_, "<script>alert(1)</script>"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body.find("class=\"b-mainpic\""), std::string::npos);
    EXPECT_EQ(result.body.find("<script>"), std::string::npos);
    EXPECT_NE(result.body.find("&lt;script&gt;"), std::string::npos);
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Posters are whole PNG files: signature, a 160x220 RGB header, and image data of the full size.
TEST_F(PortalTest, PostersArePngFiles) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        const auto result = get(portal_.baseUrl() + portal::posterPath(title));
        ASSERT_EQ(result.status, 200);
        const std::string& png = result.body;
        ASSERT_GT(png.size(), 33U);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(bigEndian(png, 16), 160U);
        EXPECT_EQ(bigEndian(png, 20), 220U);
        EXPECT_EQ(png[24], 8);  // bit depth
        EXPECT_EQ(png[25], 2);  // truecolour
        // Walk the chunks: the stored image data must hold every row (a filter byte and 160 pixels).
        std::size_t at = 8;
        std::size_t stored = 0;
        std::string lastType;
        while (at + 12 <= png.size()) {
            const std::uint32_t length = bigEndian(png, at);
            lastType = png.substr(at + 4, 4);
            if (lastType == "IDAT") {
                std::size_t block = at + 8 + 2;  // after the zlib header
                for (bool last = false; !last;) {
                    last = (png[block] & 1) != 0;
                    const std::size_t size =
                        static_cast<unsigned char>(png[block + 1]) |
                        static_cast<std::size_t>(static_cast<unsigned char>(png[block + 2])) << 8;
                    stored += size;
                    block += 5 + size;
                }
            }
            at += 12 + length;
        }
        EXPECT_EQ(at, png.size());
        EXPECT_EQ(lastType, "IEND");
        EXPECT_EQ(stored, 220U * (1 + 160 * 3));
    }
    EXPECT_NE(get(portal_.baseUrl() + "/poster/" + portal::catalogue()[0].id + ".png").body,
              get(portal_.baseUrl() + "/poster/" + portal::catalogue()[1].id + ".png").body);
}

TEST_F(PortalTest, ListPagesHoldTheirGroupsTitlesInUtf8) {
    const struct {
        Text address;
        portal::Group group;
    } lists[] = {{tvSeriesListAddress(config_), portal::Group::TvSeries},
                 {animeListAddress(config_), portal::Group::Anime}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.address);
        const auto result = get(list.address);
        ASSERT_EQ(result.status, 200);
        EXPECT_NE(result.body.find("charset=utf-8"), std::string::npos);
        for (const CatalogueTitle& title : portal::catalogue()) {
            EXPECT_EQ(occurrences(result.body, "<span class=\"s1\">" + title.name + "</span>\r\n"),
                      title.group == list.group ? 1U : 0U)
                << title.id;
        }
    }
}

TEST_F(PortalTest, TitlePagesComeInTheirDeclaredEncoding) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        const auto result = get(portal_.baseUrl() + portal::titlePath(title));
        const std::string name = title.gbkPage ? text::utf8ToGbk(title.name) : title.name;
        EXPECT_NE(result.body.find("<h1>" + name + "</h1>"), std::string::npos);
        EXPECT_NE(result.body.find(title.gbkPage ? "charset=gbk\"" : "charset=utf-8\""), std::string::npos);
    }
}

// The prefixes the program builds reach each line's service, which shows the episode address whole and
// escaped; anything else on a line's port is not found.
TEST_F(PortalTest, EachLineAnswersItsPrefixAndShowsTheAddress) {
    const Text address = "http://127.0.0.1:9/play/x/1.html?a=1&b=<i>";
    for (int line = 1; line < kPlaybackLineCount; ++line) {
        SCOPED_TRACE(line);
        const Text prefix = linePrefix(config_, line);
        const auto result = get(prefix + address);
        EXPECT_EQ(result.status, 200);
        EXPECT_NE(result.body.find("http://127.0.0.1:9/play/x/1.html?a=1&amp;b=&lt;i&gt;"),
                  std::string::npos);
        EXPECT_EQ(result.body.find("<i>"), std::string::npos);
        EXPECT_EQ(get("http://" + portal_.lineHost(line) + "/other?url=" + address).status, 404);
        EXPECT_EQ(get(prefix.substr(0, prefix.find('?')) + "?key=" + address).status, 404);
        EXPECT_EQ(portal_.lineRequestCount(line), 3U);
    }
    EXPECT_FALSE(portal_.lineServed(0));
    EXPECT_EQ(portal_.lineHost(0), "");
}

TEST(PortalLineZeroTest, IsServedOverHttpsWithAnIdentity) {
    const auto identity = portal::makeSelfSignedIdentity();
    ASSERT_TRUE(identity.has_value());
    portal::Portal portal({.lineZeroTls = identity});
    ASSERT_TRUE(portal.listening());
    ASSERT_TRUE(portal.lineServed(0));
    const Text prefix = linePrefix(configFor(portal), 0);
    EXPECT_TRUE(prefix.starts_with("https://"));
    const auto result = get(prefix + "http://127.0.0.1:9/play/x/1.html", identity->certificatePem);
    EXPECT_EQ(result.status, 200);
    EXPECT_NE(result.body.find("http://127.0.0.1:9/play/x/1.html"), std::string::npos);
    // The certificate is checked: without trusting it the request fails.
    EXPECT_TRUE(get(prefix + "x").body.empty());
}

TEST_F(PortalTest, CountsRequestsPerPath) {
    const CatalogueTitle& title = portal::catalogue().front();
    EXPECT_EQ(portal_.requestCount(portal::titlePath(title)), 0U);
    get(portal_.baseUrl() + portal::titlePath(title));
    get(portal_.baseUrl() + portal::titlePath(title) + "?again");
    EXPECT_EQ(portal_.requestCount(portal::titlePath(title)), 2U);
    EXPECT_EQ(get(portal_.baseUrl() + "/nothing/here").status, 404);
    EXPECT_EQ(portal_.requestCount("/nothing/here"), 1U);
}

}  // namespace
}  // namespace velmora::scrape
