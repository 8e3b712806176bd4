// velmora-cli history: the watch library listed most recent first (text and JSON, GBK shown as UTF-8),
// cleared whole or by title, and the file rules (an unusable folder fails with the reason).

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"
#include "library/DamagedLibrary.h"
#include "library/OpenLibrary.h"
#include "library/TempFolder.h"

namespace velmora::cli::test {
namespace {

namespace fs = std::filesystem;

// GBK bytes written out as escapes, because this source file is UTF-8 and the same characters
// typed directly would store other bytes.
const std::string kGbkTitle = "\xC4\xE6\xCF\xAE";  // 逆袭
// The literal is split around the 4 because a hex escape takes in every hex digit that follows:
// \xDA4 would be read as one oversized value instead of the byte DA and the digit 4.
const std::string kGbkEpisode =
    "\xB5\xDA"
    "4"
    "\xBC\xAF";  // 第4集

// Two titles: the GBK one finished at its end, then a plain one stopped halfway.
void seed(const fs::path& file) {
    auto opened = library::openLibrary(file);
    ASSERT_NE(opened.library, nullptr) << opened.message;
    ASSERT_TRUE(opened.library->save(
        {kGbkTitle, kGbkEpisode, "https://v.example/p?id=4&x=\"q\"", 2, 1432.5, 1440, true, 1700000000}));
    ASSERT_TRUE(
        opened.library->save({"Plain\tTitle", "Ep 1", "a1", 0, 754, 3725, false, 1700000600, "qingyou"}));
}

// XDG_DATA_HOME must lead the command to the same file that folder.libraryFile() names, or the
// seeded rows would not show up. The UTF-8 locale fixes the encoding of the expected output.
CliOptions env(const library::test::TempFolder& folder) {
    CliOptions options;
    options.env = {{"XDG_DATA_HOME", (folder.path() / "data").string()}, {"LC_ALL", "C.UTF-8"}};
    return options;
}

TEST(CliHistory, ListsMostRecentFirstAsTextAndAsJson) {
    library::test::TempFolder folder;
    seed(folder.libraryFile());

    const CliResult text = runCli({"history"}, env(folder));
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "2023-11-14T22:23:20Z\tPlain\\tTitle\tEp 1\t12:34/1:02:05\tunfinished\tline 0\ta1\n"
              "2023-11-14T22:13:20Z\t逆袭\t第4集\t23:52/24:00\tfinished\tline "
              "2\thttps://v.example/p?id=4&x=\"q\"\n");
    EXPECT_EQ(text.err, "");

    const CliResult json = runCli({"history", "--json"}, env(folder));
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out,
              "[\n"
              "  {\"title\": \"Plain\\tTitle\", \"episode\": \"Ep 1\", \"address\": \"a1\", \"line\": 0, "
              "\"position\": 754, \"duration\": 3725, \"finished\": false, \"watched_at\": "
              "\"2023-11-14T22:23:20Z\", \"portal\": \"qingyou\"},\n"
              "  {\"title\": \"逆袭\", \"episode\": \"第4集\", \"address\": "
              "\"https://v.example/p?id=4&x=\\\"q\\\"\", "
              "\"line\": 2, \"position\": 1432.5, \"duration\": 1440, \"finished\": true, \"watched_at\": "
              "\"2023-11-14T22:13:20Z\", \"portal\": \"builtin\"}\n"
              "]\n");
}

TEST(CliHistory, AnEmptyOrNewLibraryListsNothing) {
    library::test::TempFolder folder;
    // Nothing is seeded. An empty list is still a success: JSON prints an empty array, while text
    // prints nothing at all.
    const CliResult json = runCli({"history", "--json"}, env(folder));
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "[]\n");
    const CliResult text = runCli({"history"}, env(folder));
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, "");
    // The test never opens the library itself, so the file is expected to be there after listing
    // alone.
    EXPECT_TRUE(fs::exists(folder.libraryFile()));
}

// The title is typed in UTF-8 and matched against the GBK bytes the program stored.
TEST(CliHistory, ClearsOneTitleOrEverything) {
    library::test::TempFolder folder;
    seed(folder.libraryFile());

    const CliResult one = runCli({"history", "--clear", "逆袭"}, env(folder));
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // The count goes to standard error, and its wording stays "episodes" even for one.
    EXPECT_EQ(one.err, "cleared 1 episodes of 逆袭\n");
    const CliResult left = runCli({"history", "--json"}, env(folder));
    EXPECT_NE(left.out.find("\"Plain\\tTitle\""), std::string::npos) << left.out;
    EXPECT_EQ(left.out.find("逆袭"), std::string::npos) << left.out;

    // One row is left after the clear by title, so clearing the rest counts 1, not 2.
    const CliResult all = runCli({"history", "--clear"}, env(folder));
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err, "cleared 1 episodes\n");
    EXPECT_EQ(runCli({"history", "--json"}, env(folder)).out, "[]\n");
}

// What a portal wrote is shown, never acted on by the terminal: control characters escaped (a TAB
// would forge a column), a zero byte neither cuts the text nor reaches the terminal; JSON keeps them.
TEST(CliHistory, ControlCharactersAreShownEscaped) {
    library::test::TempFolder folder;
    {
        auto opened = library::openLibrary(folder.libraryFile());
        ASSERT_NE(opened.library, nullptr) << opened.message;
        ASSERT_TRUE(opened.library->save({"T\x1b]0;owned\x07\x1b[2J", std::string("Ep\0 hidden", 10),
                                          "a\rforged\x7f\\", 0, 60, 0, false, 1700000000}));
    }
    const CliResult text = runCli({"history"}, env(folder));
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out,
              "2023-11-14T22:13:20Z\tT\\x1b]0;owned\\x07\\x1b[2J\tEp\\0 hidden\t1:00\tunfinished\tline "
              "0\ta\\rforged\\x7f\\\\\n");

    const CliResult json = runCli({"history", "--json"}, env(folder));
    EXPECT_NE(json.out.find("\"episode\": \"Ep\\u0000 hidden\""), std::string::npos) << json.out;

    // What the user typed is echoed the same way.
    const CliResult cleared = runCli({"history", "--clear", "T\x1b]0;owned\x07\x1b[2J"}, env(folder));
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_EQ(cleared.err, "cleared 1 episodes of T\\x1b]0;owned\\x07\\x1b[2J\n");
}

// SQLite's "malformed" is an error, not an empty history: nothing on stdout, the reason on stderr.
TEST(CliHistory, ADamagedLibraryFails) {
    library::test::TempFolder folder;
    ASSERT_EQ(library::test::makeDamagedLibrary(folder.libraryFile()), "");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        const CliResult r =
            runCli(json ? std::vector<std::string>{"history", "--json"} : std::vector<std::string>{"history"},
                   env(folder));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("velmora-cli history: cannot read the history in " +
                             folder.libraryFile().string() + ": database disk image is malformed"),
                  std::string::npos)
            << r.err;
    }
}

TEST(CliHistory, UsageErrorsAndAnUnusableFolder) {
    library::test::TempFolder folder;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* inErr;
    };
    // Bad usage exits with 2, which tells it apart from the exit code 1 of a library that cannot
    // be opened.
    const Case cases[] = {
        {"a title without --clear", {"history", "T"}, 2, "TITLE is only taken with --clear"},
        {"--json with --clear", {"history", "--clear", "--json"}, 2, "does not go with --clear"},
        {"two titles", {"history", "--clear", "A", "B"}, 2, "usage: velmora-cli history"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(c.args, env(folder));
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }

    // The data folder is a regular file, so velmora/ cannot be made under it (root included).
    std::ofstream(folder.path() / "blocked") << "x";
    CliOptions blocked;
    blocked.env = {{"XDG_DATA_HOME", (folder.path() / "blocked").string()}};
    const CliResult r = runCli({"history"}, blocked);
    EXPECT_EQ(r.exitCode, 1);
    // The message has to name the full library path below the configured folder as well as the
    // system's reason.
    EXPECT_NE(r.err.find((folder.path() / "blocked" / "velmora" / "library.sqlite3").string()),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Not a directory"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace velmora::cli::test
