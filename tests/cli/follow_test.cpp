// velmora-cli follow: titles followed, listed (text with control bytes escaped, and JSON), unfollowed,
// and checked against the sample portal, which sets the counts and keeps the poster; a portal that
// refuses stops the check.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "library/OpenLibrary.h"
#include "library/TempFolder.h"
#include "posters/PosterCache.h"
#include "sample-portal/Portal.h"
#include "sample-portal/RefusingPort.h"

namespace velmora::cli::test {
namespace {

namespace fs = std::filesystem;

// Runs the follow command through runCli, with data and cache folders private to each test, and
// checks exit codes, output and what is left on disk. Each test builds its options with env(), so
// runs that share a folder share one library file, and a title added by one run is seen by the
// next. The check tests pass in the host to contact, one that answers or one that refuses. One of
// them also opens the library and the poster cache directly, to plant a seen count beforehand and
// to read back the stored picture.
CliOptions env(const library::test::TempFolder& folder, const std::string& host = "127.0.0.1:1") {
    CliOptions options;
    options.env = {{"XDG_DATA_HOME", (folder.path() / "data").string()},
                   {"XDG_CACHE_HOME", (folder.path() / "cache").string()},
                   {"LC_ALL", "C.UTF-8"},
                   {"VELMORA_SEARCH_HOST", host},
                   {"VELMORA_MAIN_HOST", host}};
    return options;
}

TEST(CliFollow, AddsListsAndRemovesTitles) {
    library::test::TempFolder folder;
    const auto options = env(folder);
    EXPECT_EQ(runCli({"follow", "add", "青石巷的春天"}, options).exitCode, 0);
    EXPECT_EQ(runCli({"follow", "add", "bad\x1b]0;x\x07\\"}, options).exitCode, 0);
    // A repeated add is not an error: it exits 0 with a note on stderr, and the listing below
    // still has one row for the title.
    const CliResult again = runCli({"follow", "add", "青石巷的春天"}, options);
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.err, "already followed: 青石巷的春天\n");

    const CliResult text = runCli({"follow"}, options);
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The backslash is escaped too, as \x5C, so a title that really contains the characters \x07
    // cannot pass for an escaped BEL. The title added second is listed first.
    EXPECT_EQ(text.out,
              "bad\\x1B]0;x\\x07\\x5C\tlisted 0\tseen ?\t-\tchecked never\n"
              "青石巷的春天\tlisted 0\tseen ?\t-\tchecked never\n");

    const CliResult json = runCli({"follow", "--json"}, options);
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // An unknown seen count is ? in text and null in JSON. The match stops at the opening quote of
    // followed_at because its value depends on the clock.
    EXPECT_NE(json.out.find("{\"title\": \"bad\\u001b]0;x\\u0007\\\\\", \"listed\": 0, \"seen\": null, "
                            "\"new\": false, \"followed_at\": \""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"checked_at\": null}"), std::string::npos) << json.out;

    EXPECT_EQ(runCli({"follow", "remove", "青石巷的春天"}, options).exitCode, 0);
    // Unlike a repeated add, removing a title that is no longer followed fails with 1.
    const CliResult missing = runCli({"follow", "remove", "青石巷的春天"}, options);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "velmora-cli follow: not followed: 青石巷的春天\n");
    EXPECT_EQ(runCli({"follow"}, options).out,
              "bad\\x1B]0;x\\x07\\x5C\tlisted 0\tseen ?\t-\tchecked never\n");
}

TEST(CliFollow, RefusesMalformedCommandLines) {
    library::test::TempFolder folder;
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"unknown action", {"follow", "watch", "T"}},
        {"add without a title", {"follow", "add"}},
        {"empty title", {"follow", "add", ""}},
        {"check with add", {"follow", "add", "T", "--check"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runCli(c.args, env(folder)).exitCode, 2);
    }
    // Exit code 2 comes before any library work: after all these runs in the same folder, the file
    // has not even been created.
    EXPECT_FALSE(fs::exists(folder.libraryFile()));
}

TEST(CliFollow, CheckSetsTheCountsAndKeepsThePoster) {
    library::test::TempFolder folder;
    portal::Portal portal;
    ASSERT_TRUE(portal.listening());
    const auto options = env(folder, portal.host());
    {
        // The inner block ends the life of opened before the command opens the same file. The
        // titles go in as stored, in GBK bytes, while the listing shows UTF-8.
        auto opened = library::openLibrary(folder.libraryFile());
        ASSERT_NE(opened.library, nullptr) << opened.message;
        // Seen 38 of what now lists 40: new after the check. The unknown title is only reported.
        ASSERT_TRUE(opened.library->follow("\xC7\xE0\xCA\xAF\xCF\xEF\xB5\xC4\xB4\xBA\xCC\xEC", 38, 100));
        ASSERT_TRUE(opened.library->follow("nothing", library::kUnknownCount, 200));
    }
    const CliResult r = runCli({"follow", "--check"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // A title the portal does not know leaves the exit code at 0, and its row keeps "checked
    // never".
    EXPECT_EQ(r.err, "nothing: not found\n");
    ASSERT_EQ(r.out.find("nothing\tlisted 0\tseen ?\t-\tchecked never\n"), 0u) << r.out;
    // The leading newline pins the match to the start of a later row. "checked 20" takes in just
    // the first digits of the year, since the rest is the current time.
    EXPECT_NE(r.out.find("\n青石巷的春天\tlisted 40\tseen 38\tnew\tchecked 20"), std::string::npos) << r.out;
    EXPECT_EQ(portal.requestCount("/poster/qingshixiang.png"), 1u);
    posters::PosterCache cache(folder.path() / "cache" / "velmora" / "posters");
    // The poster is looked up by the GBK title, the same bytes the library was given.
    const auto poster = cache.show("\xC7\xE0\xCA\xAF\xCF\xEF\xB5\xC4\xB4\xBA\xCC\xEC");
    ASSERT_TRUE(poster.has_value());
    // A PNG file begins with the byte 0x89 followed by the letters PNG, so the comparison starts
    // at index 1.
    EXPECT_EQ(poster->substr(1, 3), "PNG");
}

TEST(CliFollow, CheckStopsWhenThePortalRefuses) {
    library::test::TempFolder folder;
    portal::RefusingPort refusing(0);
    ASSERT_TRUE(refusing.bound());
    const auto options = env(folder, "127.0.0.1:" + std::to_string(refusing.port()));
    ASSERT_EQ(runCli({"follow", "add", "A"}, options).exitCode, 0);
    ASSERT_EQ(runCli({"follow", "add", "B"}, options).exitCode, 0);
    const CliResult r = runCli({"follow", "--check"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("velmora-cli follow: the portal is unreachable (711 ", 0), 0u) << r.err;
    // Both followed titles count as not checked, including the one whose request was refused.
    EXPECT_NE(r.err.find("); 2 titles not checked\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velmora::cli::test
