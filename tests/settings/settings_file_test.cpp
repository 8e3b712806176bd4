// The settings file: reading it (valid, missing, unreadable, bad TOML, bad values, unknown keys), the
// environment over it, and saving that keeps what a user wrote by hand and never writes over a file
// that could not be read.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/FilePaths.h"
#include "settings/SettingsFile.h"
#include "settings/WindowState.h"

namespace velmora::settings {
namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "velmora-settings-XXXXXX").string();
        // mkdtemp fills in the X's inside pattern and returns a pointer to that same buffer, so
        // path_ has to take its copy before pattern goes out of scope.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error code, a failed removal is not thrown as a filesystem error out of the
        // destructor, which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Only builds the path and creates nothing. An empty name gives the folder itself, which the
    // tests that count leftover files use.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void writeText(const std::string& path, const std::string& text) {
    // Replaces what the file held and closes it at the end of the statement. The folder must
    // already exist, as a stream creates the file but no folders.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // Copies the bytes unchanged. An empty or missing file adds nothing, so the result is then an
    // empty string.
    out << in.rdbuf();
    return out.str();
}

Lookup lookupIn(const std::map<std::string, std::string>& environment) {
    // The lambda holds a reference to the map and hands out pointers into its strings, so the map
    // must outlive the Lookup and stay unchanged while it is used. An unset name gives nullptr, as
    // getenv does.
    return [&environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
}

// One file and what must come of it. A row states the hosts, the history and the countdown even
// where its file does not mention them, so a bad entry that disturbs another setting shows up.
struct LoadCase {
    const char* name;
    const char* content;  // nullptr: no file; "<folder>": a folder where the file should be
    FileState state;
    // 0 is for a problem that belongs to no line, as when the file cannot be read at all.
    int problemLine;  // -1: no problem reported
    // A piece that must occur somewhere in the message; not looked at when no problem is expected.
    const char* problemText;
    const char* searchHost;
    const char* line3Host;
    bool record;
    int countdown;
    // Default also covers a search entry that is in the file but was refused.
    Source searchSource;
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, ReadsWhatIsUsableAndNamesTheFirstProblem) {
    const LoadCase& c = GetParam();
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    // The null check has to come first, because building a std::string from nullptr is undefined.
    if (c.content != nullptr && std::string(c.content) == "<folder>") {
        fs::create_directory(path);
    } else if (c.content != nullptr) {
        writeText(path, c.content);
    }

    const LoadedSettings loaded = loadSettings(path);
    EXPECT_EQ(loaded.state, c.state);
    EXPECT_EQ(loaded.values.hosts.searchHost, c.searchHost);
    EXPECT_EQ(loaded.values.hosts.lineHosts[3], c.line3Host);
    EXPECT_EQ(loaded.values.recordHistory, c.record);
    EXPECT_EQ(loaded.values.nextEpisodeCountdown, c.countdown);
    EXPECT_EQ(loaded.sources[0], c.searchSource);
    if (c.problemLine < 0) {
        EXPECT_FALSE(loaded.firstProblem.has_value());
        EXPECT_EQ(describeProblem(loaded), "");
    } else {
        // Must stop the test on failure, since the lines below dereference firstProblem.
        ASSERT_TRUE(loaded.firstProblem.has_value());
        EXPECT_EQ(loaded.firstProblem->line, c.problemLine);
        EXPECT_NE(loaded.firstProblem->what.find(c.problemText), std::string::npos)
            << loaded.firstProblem->what;
        EXPECT_NE(describeProblem(loaded).find(path), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        LoadCase{"Valid",
                 "[hosts]\nsearch = \"portal.example:8080\"\nline3 = \"[::1]:9003\"\n"
                 "[history]\nrecord = false\n[playback]\nnext_episode_countdown = 12\n",
                 FileState::Read, -1, "", "portal.example:8080", "[::1]:9003", false, 12, Source::File},
        LoadCase{"Missing", nullptr, FileState::Missing, -1, "", "127.0.0.1:28380", "127.0.0.1:28384", true,
                 5, Source::Default},
        LoadCase{"Unreadable", "<folder>", FileState::Unreadable, 0, "读不出", "127.0.0.1:28380",
                 "127.0.0.1:28384", true, 5, Source::Default},
        LoadCase{"BadToml", "[hosts]\nsearch = \"a.example\"\nmain = \"unclosed\n", FileState::Malformed, 3,
                 "TOML 格式有误", "127.0.0.1:28380", "127.0.0.1:28384", true, 5, Source::Default},
        LoadCase{"BadHostKeepsTheOthers",
                 "[hosts]\nline3 = \"ok.example\"\nsearch = \"http://evil.example/path\"\n", FileState::Read,
                 3, "「hosts.search」应为", "127.0.0.1:28380", "ok.example", true, 5, Source::Default},
        LoadCase{"HostOfTheWrongKind", "[hosts]\nsearch = 8080\n", FileState::Read, 2, "应为带引号的文字",
                 "127.0.0.1:28380", "127.0.0.1:28384", true, 5, Source::Default},
        LoadCase{"CountdownOutOfRange",
                 "[playback]\nnext_episode_countdown = 61\n[history]\nrecord = \"no\"\n", FileState::Read, 2,
                 "0 到 60", "127.0.0.1:28380", "127.0.0.1:28384", true, 5, Source::Default},
        LoadCase{"CountdownNotWhole", "[playback]\nnext_episode_countdown = 2.5\n", FileState::Read, 2,
                 "0 到 60", "127.0.0.1:28380", "127.0.0.1:28384", true, 5, Source::Default},
        LoadCase{"UnknownKeyIgnored",
                 "[hosts]\nsearch = \"s.example\"\n\nmirror = \"m.example\"\n[extra]\nx = 1\n",
                 FileState::Read, 4, "未知的键「hosts.mirror」", "s.example", "127.0.0.1:28384", true, 5,
                 Source::File}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(SettingsEnvironmentTest, EnvironmentOverridesTheFileHostByHost) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    writeText(path, "[hosts]\nsearch = \"file.example\"\nmain = \"file-main.example\"\n");
    // One variable replaces a value from the file, one is unusable because of its spaces, and one
    // sets a host the file does not mention.
    const std::map<std::string, std::string> environment = {{"VELMORA_SEARCH_HOST", "env.example:81"},
                                                            {"VELMORA_MAIN_HOST", "not a host"},
                                                            {"VELMORA_LINE6_HOST", "env6.example"}};
    const EffectiveSettings effective = withEnvironment(loadSettings(path), lookupIn(environment));

    EXPECT_EQ(effective.values.hosts.searchHost, "env.example:81");
    EXPECT_EQ(effective.sources[0], Source::Environment);
    // An unusable variable is ignored: the file's value stays in effect.
    EXPECT_EQ(effective.values.hosts.mainHost, "file-main.example");
    EXPECT_EQ(effective.sources[1], Source::File);
    EXPECT_EQ(effective.values.hosts.lineHosts[6], "env6.example");
    EXPECT_EQ(effective.sources[8], Source::Environment);
    EXPECT_EQ(effective.values.hosts.lineHosts[0], "127.0.0.1:28381");
    EXPECT_EQ(effective.sources[2], Source::Default);
}

TEST(SettingsPathsTest, FollowTheXdgFoldersAndFallBackToHome) {
    // The first row shows the XDG folders winning over HOME. In the third, a relative
    // XDG_CONFIG_HOME counts as unset, so the path falls back to HOME. With no variables at all
    // both paths are empty, not relative to the working directory.
    const struct {
        std::map<std::string, std::string> environment;
        const char* settings;
        const char* window;
    } cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/config"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}},
         "/x/config/velmora/velmora.toml",
         "/x/state/velmora/window.toml"},
        {{{"HOME", "/home/u"}},
         "/home/u/.config/velmora/velmora.toml",
         "/home/u/.local/state/velmora/window.toml"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
         "/home/u/.config/velmora/velmora.toml",
         "/home/u/.local/state/velmora/window.toml"},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        EXPECT_EQ(settingsFilePath(lookupIn(c.environment)), c.settings);
        EXPECT_EQ(windowStateFilePath(lookupIn(c.environment)), c.window);
    }
}

TEST(SettingsSaveTest, KeepsKeysWrittenByHandAndReadsBackTheSavedValues) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    writeText(
        path,
        "# mine\n[hosts]\nsearch = \"old.example\"\nmirror = \"keep.example\"\n[notes]\ntext = \"hi\"\n");
    // Starting from the loaded values means the settings not touched below go back as they were
    // read.
    Settings values = loadSettings(path).values;
    values.hosts.searchHost = "new.example:8080";
    values.nextEpisode = false;
    values.nextEpisodeCountdown = 0;

    ASSERT_EQ(saveSettings(path, values), std::nullopt);

    const std::string saved = readText(path);
    // The file had this value in double quotes. The save writes the table out anew, so key and
    // value survive but the quoting changes, and the search has to use the new form.
    EXPECT_NE(saved.find("mirror = 'keep.example'"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[notes]"), std::string::npos) << saved;
    const LoadedSettings again = loadSettings(path);
    EXPECT_EQ(again.values.hosts.searchHost, "new.example:8080");
    EXPECT_EQ(again.values.hosts.mainHost, "127.0.0.1:28380");
    EXPECT_FALSE(again.values.nextEpisode);
    // 0 is the lowest countdown allowed and must come back as 0, not be taken for unset and turned
    // into the default 5.
    EXPECT_EQ(again.values.nextEpisodeCountdown, 0);
    EXPECT_TRUE(again.values.recordHistory);
    ASSERT_TRUE(again.firstProblem.has_value());  // the hand-written key is still reported, not dropped
    EXPECT_NE(again.firstProblem->what.find("hosts.mirror"), std::string::npos);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.file(""))) {
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST(SettingsSaveTest, CreatesTheFolderOfAMissingFile) {
    const TempFolder folder;
    // Neither config nor config/velmora exists yet, so the save has to make both levels before it
    // can write.
    const std::string path = folder.file("config/velmora/velmora.toml");
    Settings values;
    values.hosts.mainHost = "main.example";
    ASSERT_EQ(saveSettings(path, values), std::nullopt);
    EXPECT_EQ(loadSettings(path).values.hosts.mainHost, "main.example");
    EXPECT_EQ(loadSettings(path).sources[1], Source::File);
}

TEST(SettingsSaveTest, NeverWritesOverAFileItCannotReadOrParse) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    // The unclosed string makes the whole file malformed, and a rewrite from the parsed values
    // would lose the note after it. That is why the file is compared byte for byte after the
    // refused save.
    const std::string broken = "[hosts]\nsearch = \"unclosed\n# the rest of my notes\n";
    writeText(path, broken);
    Settings values;
    values.hosts.searchHost = "new.example";

    const auto error = saveSettings(path, values);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("不会改写"), std::string::npos) << *error;
    EXPECT_EQ(readText(path), broken);

    const std::string folderPath = folder.file("as-folder.toml");
    // A folder in the file's place cannot be read at all, the other reason to refuse. It must
    // still be a folder afterwards.
    fs::create_directory(folderPath);
    EXPECT_TRUE(saveSettings(folderPath, values).has_value());
    EXPECT_TRUE(fs::is_directory(folderPath));
}

TEST(SettingsSaveTest, RefusesValuesWithAProblem) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    Settings values;
    // The space makes this host unusable. The save must find that before it touches the disk, so
    // no file appears, and the error uses the key's name in the file: line2 for lineHosts[2].
    values.hosts.lineHosts[2] = "bad host";
    const auto error = saveSettings(path, values);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("hosts.line2"), std::string::npos) << *error;
    EXPECT_FALSE(fs::exists(path));
}

// A FIFO (or any file that is not a regular one) is refused before it is opened for reading: an open
// for reading would wait for a writer for ever.
TEST(SettingsHostileFileTest, FifoIsNotARegularFileAndNeverBlocks) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Runs on another thread so that a load stuck in open can be noticed. The 20 seconds are only
    // an upper limit; a load that returns at once ends the wait at once.
    auto load = std::async(std::launch::async, [&path] { return loadSettings(path); });
    // A future from std::async waits for its thread when destroyed, so leaving the test with the
    // load still blocked would hang it instead of failing it.
    if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the blocked open through so the test ends, then fail.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening the write end lets a reader waiting in open go on, and closing it gives that
        // reader the end of the file. With O_NONBLOCK this open fails instead of waiting when
        // there is no reader, hence the check.
        if (writer >= 0) {
            ::close(writer);
        }
        load.wait();
        FAIL() << "loadSettings waited on the FIFO";
    }
    const LoadedSettings loaded = load.get();
    EXPECT_EQ(loaded.state, FileState::Unreadable);
    ASSERT_TRUE(loaded.firstProblem.has_value());
    EXPECT_NE(loaded.firstProblem->what.find("not a regular file"), std::string::npos)
        << loaded.firstProblem->what;
    EXPECT_EQ(loaded.values.hosts.searchHost, "127.0.0.1:28380");

    // A save reads the file before changing it, so it could wait on the FIFO just as a load could.
    auto save = std::async(std::launch::async, [&path] { return saveChanges(path, {{kCountdownKey, 7}}); });
    ASSERT_EQ(save.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "the save waited";
    EXPECT_TRUE(save.get().has_value());
    struct stat info {};
    // lstat looks at the name without opening it. It must still be the FIFO: the refused save may
    // not have put a regular file in its place.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Keys nested tens of thousands deep would cost the parser (and the table's destruction) that many stack
// frames: such a file is refused with its line before it is parsed.
TEST(SettingsHostileFileTest, KeysNestedTooDeepAreRefusedWithTheirLine) {
    std::string dotted;
    for (int part = 0; part < 40000; ++part) {
        dotted += "a.";
    }
    std::string braces;
    for (int level = 0; level < 40000; ++level) {
        braces += "{a=";
    }
    const struct {
        const char* name;
        std::string content;
        int line;
    } cases[] = {
        {"dotted key", "[hosts]\n" + dotted + "b = 1\n", 2},
        {"table header", "# mine\n[hosts]\n[" + dotted + "b]\nx = 1\n", 3},
        {"array of tables", "\n[[" + dotted + "b]]\n", 2},
        {"inline tables", "[hosts]\nsearch = \"s.example\"\nx = " + braces + "1\n", 3},
        {"arrays", "x = " + std::string(40000, '[') + "\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string path = folder.file("velmora.toml");
        writeText(path, c.content);
        const LoadedSettings loaded = loadSettings(path);
        EXPECT_EQ(loaded.state, FileState::Malformed);
        ASSERT_TRUE(loaded.firstProblem.has_value());
        EXPECT_EQ(loaded.firstProblem->line, c.line);
        // The wording matters here: the inline tables and the arrays are never closed and would be
        // malformed anyway, so only this text shows that the depth stopped them.
        EXPECT_NE(loaded.firstProblem->what.find("层次太深"), std::string::npos) << loaded.firstProblem->what;
        EXPECT_EQ(loaded.values.hosts.searchHost, "127.0.0.1:28380");
        EXPECT_TRUE(saveChanges(path, {{kCountdownKey, 7}}).has_value());
        EXPECT_EQ(readText(path), c.content);
    }
    // Ordinary dotted keys and a float stay usable.
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    // The dots inside the quoted host and in 1.5 are not levels of nesting, and a dotted
    // hosts.search sets the same value as search under [hosts]. The unknown notes keys do not stop
    // the rest from being read.
    writeText(
        path,
        "hosts.search = \"a.b.c.example\"\nnotes.x.y.z = 1.5\n[playback]\nnext_episode_countdown = 9\n");
    const LoadedSettings loaded = loadSettings(path);
    EXPECT_EQ(loaded.state, FileState::Read);
    EXPECT_EQ(loaded.values.hosts.searchHost, "a.b.c.example");
    EXPECT_EQ(loaded.values.nextEpisodeCountdown, 9);
}

// A save writes only the keys it was given over what the file holds at that moment: a value written by
// hand that the program cannot use, and a change another program saved meanwhile, both stay; the file
// keeps its mode.
TEST(SettingsSaveTest, WritesOnlyTheChangedKeysOverTheFileAsItIsNow) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    // The slash at the end makes line3 unusable as a host, so loading falls back to the default
    // while saving has to leave the text alone.
    writeText(path, "[hosts]\nline3 = \"play.example.net:8443/\"\nsearch = \"old.example\"\n");
    // Set explicitly so that the mode compared at the end does not depend on the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // Two programs opened the file; the first saves the countdown, the second the main host.
    ASSERT_EQ(saveChanges(path, {{kCountdownKey, 7}}), std::nullopt);
    // This call says nothing about the countdown, so the 7 survives only if the save starts from
    // the file as the first call left it. Hosts are named by the same index that sources uses.
    ASSERT_EQ(saveChanges(path, {{hosts::kMainHostIndex, std::string("main.example")}}), std::nullopt);

    const std::string saved = readText(path);
    EXPECT_NE(saved.find("line3 = 'play.example.net:8443/'"), std::string::npos) << saved;
    const LoadedSettings again = loadSettings(path);
    EXPECT_EQ(again.values.nextEpisodeCountdown, 7);
    EXPECT_EQ(again.values.hosts.mainHost, "main.example");
    EXPECT_EQ(again.values.hosts.searchHost, "old.example");
    // The file still holds a line3, but a refused value leaves the source at Default.
    EXPECT_EQ(again.sources[hosts::kFirstLineHostIndex + 3], Source::Default);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // st_mode also carries the file type, which the mask removes before the permissions are
    // compared.
    EXPECT_EQ(info.st_mode & 07777, 0644U);
}

// [portals]: the order and the portals left out, each entry checked at its line; a save writes the table
// over the file as it is then and keeps the rest.
TEST(SettingsPortalsTest, ReadsTheChoiceReportsBadEntriesAndSavesOverTheFile) {
    const TempFolder folder;
    const std::string path = folder.file("velmora.toml");
    writeText(path,
              "[history]\nrecord = false\n\n[portals]\norder = [\"qingyou\", \"builtin\", \"qingyou\"]\n"
              "disabled = [\"old\", \"Bad Id\", 3]\n");
    const LoadedSettings loaded = loadSettings(path);
    EXPECT_EQ(loaded.values.portals.order, (std::vector<std::string>{"qingyou", "builtin"}));
    // Bad elements are dropped one by one here, so "old" stays although "Bad Id" and the number 3
    // are refused.
    EXPECT_EQ(loaded.values.portals.disabled, (std::vector<std::string>{"old"}));
    ASSERT_TRUE(loaded.firstProblem);
    EXPECT_EQ(loaded.firstProblem->line, 6);
    EXPECT_NE(loaded.firstProblem->what.find("portals.disabled"), std::string::npos)
        << loaded.firstProblem->what;

    // An unknown key in the table, then a plain string where a list is needed. Both leave the
    // choice at its default.
    const struct {
        const char* text;
        int line;
    } refused[] = {{"[portals]\nlist = []\n", 2}, {"[portals]\norder = \"qingyou\"\n", 2}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        const LoadedSettings bad = settingsFromText(c.text, "velmora.toml");
        EXPECT_EQ(bad.values.portals, PortalChoice{});
        ASSERT_TRUE(bad.firstProblem);
        EXPECT_EQ(bad.firstProblem->line, c.line);
    }

    // Both lists are replaced whole, not merged: "builtin" and "old" are gone when the file is
    // read back.
    ASSERT_EQ(savePortals(path, {.order = {"qingyou"}, .disabled = {"mine"}}), std::nullopt);
    const LoadedSettings again = loadSettings(path);
    EXPECT_EQ(again.values.portals.order, (std::vector<std::string>{"qingyou"}));
    EXPECT_EQ(again.values.portals.disabled, (std::vector<std::string>{"mine"}));
    // Comes from the [history] table written at the start; savePortals was given only the portals
    // and must leave it as it was.
    EXPECT_FALSE(again.values.recordHistory);
    EXPECT_NE(savePortals(path, {.order = {"not an id"}}), std::nullopt);
}

// velmora.toml as a symlink (a dotfiles manager's): the save replaces the target, atomically beside it,
// and the link stays a link.
TEST(SettingsSaveTest, WritesTheTargetOfASymlink) {
    const TempFolder folder;
    fs::create_directories(folder.file("dotfiles"));
    fs::create_directories(folder.file("config"));
    const std::string target = folder.file("dotfiles/velmora.toml");
    const std::string link = folder.file("config/velmora.toml");
    writeText(target, "[hosts]\nsearch = \"old.example\"\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // A relative link is resolved from the folder it lies in, here config, not from the working
    // directory, and the save has to follow it the same way.
    fs::create_symlink("../dotfiles/velmora.toml", link);

    ASSERT_EQ(saveChanges(link, {{hosts::kSearchHostIndex, std::string("new.example")}}), std::nullopt);

    EXPECT_TRUE(fs::is_symlink(link));
    // Replacing the file at the link's own path would leave a regular file there. The link must
    // keep its relative text too, not be made again with an absolute path.
    EXPECT_EQ(fs::read_symlink(link), "../dotfiles/velmora.toml");
    EXPECT_EQ(loadSettings(target).values.hosts.searchHost, "new.example");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
    // Both folders are counted, since a temporary file could be left beside the link as well as
    // beside the target.
    for (const char* sub : {"dotfiles", "config"}) {
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.file(sub))) {
            ++files;
        }
        EXPECT_EQ(files, 1) << sub;  // no temporary file left beside either
    }
}

TEST(WindowStateTest, RoundTripsAndIgnoresIncompleteFiles) {
    const TempFolder folder;
    const std::string path = folder.file("state/velmora/window.toml");
    // A missing file gives no state and is no error. Its folders are missing too, so the save that
    // follows has to create them.
    EXPECT_FALSE(loadWindowState(path).has_value());
    // A negative position is valid and must keep its sign; only the size has to be above zero, as
    // the width of 0 below shows.
    ASSERT_EQ(saveWindowState(path, {.x = -20, .y = 40, .width = 1600, .height = 1000, .maximised = true}),
              std::nullopt);
    const auto state = loadWindowState(path);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->x, -20);
    EXPECT_EQ(state->y, 40);
    EXPECT_EQ(state->width, 1600);
    EXPECT_EQ(state->height, 1000);
    EXPECT_TRUE(state->maximised);

    // The first text lacks height, the second has a width of 0 and the third is not valid TOML.
    // None may give a partly filled state.
    const char* const incomplete[] = {"[window]\nx = 1\ny = 2\nwidth = 3\nmaximised = false\n",
                                      "[window]\nx = 1\ny = 2\nwidth = 0\nheight = 5\nmaximised = false\n",
                                      "[window\n"};
    for (const char* text : incomplete) {
        SCOPED_TRACE(text);
        writeText(path, text);
        EXPECT_FALSE(loadWindowState(path).has_value());
    }
}

}  // namespace
}  // namespace velmora::settings
