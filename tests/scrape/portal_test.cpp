// The sample portal itself: what it serves, in which encoding, and that its playback lines answer the
// prefixes the program builds.

#include "sample-portal/Portal.h"

#include <array>
#include <cstdint>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "hosts/HostConfig.h"
#include "http/CurlLibrary.h"
#include "loopback/LoopbackServer.h"
#include "sample-portal/Catalogue.h"
#include "sample-portal/EpisodeMedia.h"
#include "sample-portal/PortalPages.h"
#include "sample-portal/TlsIdentityFiles.h"
#include "scrape/PortalClient.h"
#include "text/CodePage.h"

namespace velmora::scrape {
namespace {

using portal::CatalogueTitle;
using testing::get;

// Matches may overlap, because the search resumes one character after the last hit: "aa" in "aaa"
// counts 2.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

// Search and title pages share the portal's own host, while each playback line has a host of its
// own. The config copies the hosts as they are at the call, so the portal must already be
// listening.
hosts::HostConfig configFor(const portal::Portal& p) {
    hosts::HostConfig config;
    config.searchHost = config.mainHost = p.host();
    for (int line = 0; line < hosts::kPlaybackLineCount; ++line) {
        config.lineHosts[static_cast<std::size_t>(line)] = p.lineHost(line);
    }
    return config;
}

class PortalTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a portal
    // that did not start.
    void SetUp() override { ASSERT_TRUE(portal_.listening()); }

    // Declared before config_, whose initialiser reads it; members are built in this order.
    // GoogleTest builds a new fixture for each test, so request counts start from zero in every
    // one.
    portal::Portal portal_;
    hosts::HostConfig config_ = configFor(portal_);
};

TEST_F(PortalTest, SearchFindsEveryCatalogueTitleWithOnePosterBlock) {
    for (const CatalogueTitle& title : portal::catalogue()) {
        SCOPED_TRACE(title.id);
        // The catalogue holds names in UTF-8, but the search takes its keyword as GBK bytes, so
        // the name is converted before the address is built.
        const auto result = get(hosts::searchAddress(config_, text::utf8ToGbk(title.name)));
        ASSERT_EQ(result.status, 200);
        EXPECT_EQ(occurrences(result.body, "<div class=\"b-mainpic\">"), 1U);
        // The block is cut from its opening tag to the first closing div, so it must hold no
        // nested div. The cut keeps images and links elsewhere on the page out of the checks
        // below.
        const std::string block = result.body.substr(result.body.find("<div class=\"b-mainpic\">"));
        const std::string blockEnd = block.substr(0, block.find("</div>"));
        EXPECT_EQ(occurrences(blockEnd, "<img "), 1U);
        EXPECT_NE(blockEnd.find("href=\"" + portal::titlePath(title) + "\""), std::string::npos);
        EXPECT_EQ(get(portal_.baseUrl() + portal::titlePath(title)).status, 200);
    }
}

TEST_F(PortalTest, AnUnknownTitleGetsNoBlockAndItsKeywordIsEscaped) {
    const auto result = get(hosts::searchAddress(config_, "<script>alert(1)</script>"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body.find("class=\"b-mainpic\""), std::string::npos);
    // This check alone would also pass if the page dropped the keyword; the next one proves that
    // it is shown, in escaped form.
    EXPECT_EQ(result.body.find("<script>"), std::string::npos);
    EXPECT_NE(result.body.find("&lt;script&gt;"), std::string::npos);
}

// Reads a PNG number, most significant byte first: 00 00 00 A0 gives 160. Each byte goes through
// unsigned char, since a signed char of 0x80 or more would spread its sign into the higher bits.
// The caller makes sure that four bytes exist at the offset.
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
        // 33 bytes are the 8-byte signature plus the IHDR chunk: 4 for length, 4 for type, 13 of
        // data and 4 of checksum. The fatal check comes first because the reads below use fixed
        // offsets up to 25.
        ASSERT_GT(png.size(), 33U);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // The width follows the signature (8), the chunk length (4) and the chunk type (4), hence
        // offset 16; the height is the next four bytes.
        EXPECT_EQ(bigEndian(png, 16), 160U);
        EXPECT_EQ(bigEndian(png, 20), 220U);
        EXPECT_EQ(png[24], 8);  // bit depth
        EXPECT_EQ(png[25], 2);  // truecolour
        // Walk the chunks: the stored image data must hold every row (a filter byte and 160 pixels).
        std::size_t at = 8;
        std::size_t stored = 0;
        std::string lastType;
        // 12 bytes is the smallest chunk, one with no data: length, type and checksum. The bound
        // keeps the length and type reads inside the file.
        while (at + 12 <= png.size()) {
            const std::uint32_t length = bigEndian(png, at);
            lastType = png.substr(at + 4, 4);
            if (lastType == "IDAT") {
                // Skips the chunk's length and type (8 bytes) and the two-byte zlib header, which
                // leaves the offset on the first deflate block.
                std::size_t block = at + 8 + 2;  // after the zlib header
                // The walk relies on uncompressed deflate blocks, whose sizes can be read without
                // inflating anything. One such block holds at most 65535 bytes and the image needs
                // 105820, so there must be at least two.
                for (bool last = false; !last;) {
                    // Bit 0 of a block's first byte marks the last block of the stream.
                    last = (png[block] & 1) != 0;
                    // Deflate stores this length low byte first, unlike the chunk lengths around
                    // it.
                    const std::size_t size =
                        static_cast<unsigned char>(png[block + 1]) |
                        static_cast<std::size_t>(static_cast<unsigned char>(png[block + 2])) << 8;
                    stored += size;
                    // The 5 bytes are the block's header byte, its two-byte length and the
                    // two-byte complement of that length.
                    block += 5 + size;
                }
            }
            at += 12 + length;
        }
        // Equality means that the chunk lengths add up to the file exactly, with nothing cut off
        // and no bytes after the last chunk.
        EXPECT_EQ(at, png.size());
        EXPECT_EQ(lastType, "IEND");
        // A row is 1 filter byte plus 160 pixels of 3 bytes, 481 in all; 220 rows make 105820.
        EXPECT_EQ(stored, 220U * (1 + 160 * 3));
    }
    EXPECT_NE(get(portal_.baseUrl() + "/poster/" + portal::catalogue()[0].id + ".png").body,
              get(portal_.baseUrl() + "/poster/" + portal::catalogue()[1].id + ".png").body);
}

TEST_F(PortalTest, ListPagesHoldTheirGroupsTitlesInUtf8) {
    const struct {
        Text address;
        portal::Group group;
    } lists[] = {{hosts::tvSeriesListAddress(config_), portal::Group::TvSeries},
                 {hosts::animeListAddress(config_), portal::Group::Anime}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.address);
        const auto result = get(list.address);
        ASSERT_EQ(result.status, 200);
        EXPECT_NE(result.body.find("charset=utf-8"), std::string::npos);
        for (const CatalogueTitle& title : portal::catalogue()) {
            // The tags on both sides tie the match to the whole name, so a title whose name is
            // part of another's is not counted twice. The zero for the other group proves that the
            // lists do not mix.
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
        // The expected bytes are built in the page's own encoding, because the body is compared as
        // received, without decoding.
        const std::string name = title.gbkPage ? text::utf8ToGbk(title.name) : title.name;
        EXPECT_NE(result.body.find("<h1>" + name + "</h1>"), std::string::npos);
        // The closing quote in the searched text keeps a longer charset name from matching.
        EXPECT_NE(result.body.find(title.gbkPage ? "charset=gbk\"" : "charset=utf-8\""), std::string::npos);
    }
}

// The prefixes the program builds reach each line's service, which shows the episode address whole and
// escaped; anything else on a line's port is not found.
TEST_F(PortalTest, EachLineAnswersItsPrefixAndShowsTheAddress) {
    // The address has a query of its own and is appended unencoded. A line that split it at '&'
    // would lose "b=<i>", and the "<i>" shows whether the page escapes what it prints.
    const Text address = "http://127.0.0.1:9/play/x/1.html?a=1&b=<i>";
    for (int line = 1; line < hosts::kPlaybackLineCount; ++line) {
        SCOPED_TRACE(line);
        const Text prefix = hosts::linePrefix(config_, line);
        const auto result = get(prefix + address);
        EXPECT_EQ(result.status, 200);
        EXPECT_NE(result.body.find("http://127.0.0.1:9/play/x/1.html?a=1&amp;b=&lt;i&gt;"),
                  std::string::npos);
        EXPECT_EQ(result.body.find("<i>"), std::string::npos);
        EXPECT_EQ(get("http://" + portal_.lineHost(line) + "/other?url=" + address).status, 404);
        // Keeps the right path but replaces the query key, so the 404 comes from the key alone.
        EXPECT_EQ(get(prefix.substr(0, prefix.find('?')) + "?key=" + address).status, 404);
        // The count includes the two requests answered with 404, so it must be read after all
        // three.
        EXPECT_EQ(portal_.lineRequestCount(line), 3U);
        // Two asked for the player page's path (one with a wrong key); /other did not.
        EXPECT_EQ(portal_.linePageRequestCount(line), 2U);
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
    const Text prefix = hosts::linePrefix(configFor(portal), 0);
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
    // Both requests count under one path: the query "?again" is not part of the key.
    EXPECT_EQ(portal_.requestCount(portal::titlePath(title)), 2U);
    EXPECT_EQ(get(portal_.baseUrl() + "/nothing/here").status, 404);
    EXPECT_EQ(portal_.requestCount("/nothing/here"), 1U);
}

// A GET through libcurl itself, for what webRequest folds into one failure text: whether the connection
// was refused or timed out. Asks for the first 44 bytes, a WAV file's header.
struct RawGet {
    // When no connection is made, code tells why and status stays 0, which is what the down line's
    // row in the table below expects.
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string headers;
    std::string body;
};

// libcurl may deliver the data in several pieces, not null-terminated, so each is appended by its
// length. Returning any other number than the bytes received would make libcurl abort the
// transfer.
std::size_t appendTo(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

RawGet rawGet(const std::string& address) {
    RawGet result;
    // The global setup has to come before the first easy handle.
    EXPECT_TRUE(http::ensureCurlGlobal());
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Both ends of a range are included, so 0-43 is 44 bytes. A server that honours it answers
    // 206; one that ignores it sends the whole body with 200.
    curl_easy_setopt(curl, CURLOPT_RANGE, "0-43");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);  // a bound for a broken portal, never reached otherwise
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &result.headers);
    // The outcome is kept, not asserted, because a refused connection is a result that some
    // callers expect.
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    return result;
}

// Reads a WAV number, least significant byte first: 80 BB 00 00 is 128 + 187 * 256 = 48000. The
// caller checks that four bytes exist at the offset.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

TEST(PortalLineBehaviourTest, EveryLinePlaysByDefaultAndTheDemoBreaksThreeOfThem) {
    using enum portal::LineBehaviour;
    EXPECT_EQ(portal::PortalOptions{}.lineBehaviours,
              (std::array{Plays, Plays, Plays, Plays, Plays, Plays, Plays}));
    EXPECT_EQ(portal::kDemoLineBehaviours,
              (std::array{Plays, Plays, Plays, Down, BadGateway, ShortVideo, Plays}));
}

// The demo's lines, each through its page and its media file: a down line refuses at once, the 502 line
// answers 502 to everything, the short line's file is 6 s of 8 kHz samples and a playing line's 600 s.
TEST(PortalLineBehaviourTest, EachLineBehavesAsItIsTold) {
    portal::Portal portal({.lineBehaviours = portal::kDemoLineBehaviours});
    ASSERT_TRUE(portal.listening());
    // The sizes follow from one byte per sample: 6 s * 8000 = 48000 and 600 s * 8000 = 4800000.
    // The total in the content range is 44 more, for the header.
    const struct {
        const char* name;
        int line;
        CURLcode code;
        long pageStatus;
        long mediaStatus;
        std::string contentRange;  // of the media's first 44 bytes
        std::uint32_t dataBytes;   // the WAV header's data size
        std::size_t requests;      // the line's count after the two GETs
    } cases[] = {
        {"down", 3, CURLE_COULDNT_CONNECT, 0, 0, "", 0, 0},
        {"bad gateway", 4, CURLE_OK, 502, 502, "", 0, 2},
        {"short video", 5, CURLE_OK, 200, 206, "bytes 0-43/48044", 48000, 2},
        {"plays", 1, CURLE_OK, 200, 206, "bytes 0-43/4800044", 4800000, 2},
        {"plays, framed", 6, CURLE_OK, 200, 206, "bytes 0-43/4800044", 4800000, 2},
    };
    const std::string episode = "http://127.0.0.1:9/play/x/1.html";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string host = portal.lineHost(c.line);
        ASSERT_TRUE(host.starts_with("127.0.0.1:")) << host;
        // A line that answers 502 still counts as served; only the one that refuses connections
        // does not.
        EXPECT_EQ(portal.lineServed(c.line), c.code == CURLE_OK);

        // This request carries the range too, yet a playing line's page is expected with 200: only
        // the media file answers in part.
        const RawGet linePage = rawGet(hosts::linePrefix(configFor(portal), c.line) + episode);
        EXPECT_EQ(linePage.code, c.code) << curl_easy_strerror(linePage.code);
        EXPECT_EQ(linePage.status, c.pageStatus);
        if (c.pageStatus == 200) {
            EXPECT_NE(linePage.body.find(episode), std::string::npos);
        }
        if (c.pageStatus == 502) {
            EXPECT_NE(linePage.body.find("<h1>502 Bad Gateway</h1>"), std::string::npos) << linePage.body;
        }

        const RawGet media = rawGet("http://" + host + std::string(portal::kEpisodeMediaPath));
        EXPECT_EQ(media.code, c.code) << curl_easy_strerror(media.code);
        EXPECT_EQ(media.status, c.mediaStatus);
        if (c.mediaStatus == 206) {
            EXPECT_NE(media.headers.find("Content-Range: " + c.contentRange + "\r\n"), std::string::npos)
                << media.headers;
            // Fatal, since the reads below go up to the last of these 44 bytes.
            ASSERT_EQ(media.body.size(), 44U);
            // The RIFF header takes 12 bytes and the format chunk 24, so the data chunk's name
            // starts at 36 and its size at 40.
            EXPECT_EQ(media.body.substr(36, 4), "data");
            EXPECT_EQ(littleEndian(media.body, 40), c.dataBytes);
        }
        EXPECT_EQ(portal.lineRequestCount(c.line), c.requests);
        // Of the two requests only the first asks for the player page, so the page count is half:
        // 1 of 2, or 0 of 0 for the down line.
        EXPECT_EQ(portal.linePageRequestCount(c.line), c.requests / 2);
    }
}

// A down line keeps its port for as long as the portal runs: refused on every try, and no other server
// can take it over.
TEST(PortalLineBehaviourTest, ADownLineHoldsItsPortAndRefusesEveryTime) {
    using enum portal::LineBehaviour;
    portal::Portal portal({.lineBehaviours = {Down, Plays, Plays, Plays, Plays, Plays, Plays}});
    ASSERT_TRUE(portal.listening());
    // Line 0 needs no identity to be down.
    const std::string host = portal.lineHost(0);
    ASSERT_TRUE(host.starts_with("127.0.0.1:")) << host;
    EXPECT_FALSE(portal.lineServed(0));
    // The host is read again after each refusal to show that the line does not move to another
    // port.
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(rawGet("http://" + host + "/").code, CURLE_COULDNT_CONNECT);
        EXPECT_EQ(portal.lineHost(0), host);
    }
    const auto port = static_cast<std::uint16_t>(std::stoi(host.substr(host.find(':') + 1)));
    // This server would answer any request, so if it got the port, the last GET would connect
    // instead of being refused.
    loopback::LoopbackServer intruder(
        [](const loopback::Request&, loopback::Connection& connection) { connection.respond({}); }, port);
    EXPECT_FALSE(intruder.listening());
    EXPECT_EQ(rawGet("http://" + host + "/").code, CURLE_COULDNT_CONNECT);
}

// The framed line's player comes from the portal's port; when that line is short, so is the file the
// framed player plays.
TEST(PortalLineBehaviourTest, AShortFramedLinesPlayerPlaysTheShortFile) {
    using enum portal::LineBehaviour;
    // The short behaviour stands at index 6, the framed line; the other lines play the whole
    // episode.
    portal::Portal portal({.lineBehaviours = {Plays, Plays, Plays, Plays, Plays, Plays, ShortVideo}});
    ASSERT_TRUE(portal.listening());
    const auto linePage =
        get(hosts::linePrefix(configFor(portal), portal::kFramedLine) + "http://127.0.0.1:9/a");
    ASSERT_EQ(linePage.status, 200);
    // The episode address is encoded twice: percent-encoded as a query value, where ':' becomes
    // %3A and '/' becomes %2F, and then HTML-escaped with the rest of the attribute, where '&'
    // becomes "&amp;". The request below uses a plain '&', as a browser would after reading the
    // attribute.
    const std::string frame = "src=\"" + portal.baseUrl() + std::string(portal::kEmbeddedPlayerPath) +
                              "?url=http%3A%2F%2F127.0.0.1%3A9%2Fa&amp;media=short\"";
    EXPECT_NE(linePage.body.find(frame), std::string::npos) << linePage.body;

    const auto player = get(portal.baseUrl() + std::string(portal::kEmbeddedPlayerPath) +
                            "?url=http%3A%2F%2F127.0.0.1%3A9%2Fa&media=short");
    // The file is named by path only, so it loads from the portal that served the player and not
    // from the line's port.
    EXPECT_NE(player.body.find("src=\"/media/short-episode.wav\""), std::string::npos) << player.body;
    const RawGet media = rawGet(portal.baseUrl() + "/media/short-episode.wav");
    EXPECT_NE(media.headers.find("Content-Range: bytes 0-43/48044\r\n"), std::string::npos) << media.headers;
    // Without the short line, the framed player plays the whole episode.
    EXPECT_NE(get(portal.baseUrl() + std::string(portal::kEmbeddedPlayerPath) + "?url=x")
                  .body.find("src=\"/media/episode.wav\""),
              std::string::npos);
}

}  // namespace
}  // namespace velmora::scrape
