// The player's key table in the settings file: key names read without the toolkit, [keys] entries
// replacing a command's keys (taking them from any other command), and a bad entry reported at its
// line with the command's defaults kept.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "settings/KeyTable.h"
#include "settings/SettingsFile.h"

namespace velmora::settings {
namespace {

// The checks go from the smallest piece outwards: single key texts pass through parseKeyChord,
// then whole [keys] tables are written to disk and read back with loadSettings, and last the
// built-in bindings are compared with each other. The two parameterised suites take their rows
// from ChordCase and BadEntryCase, so a new case is a new row, and keysOf leads from a loaded
// result to the keys of one command. Each test that needs a file makes its own, so no state is
// shared and the order of the tests does not matter.
struct ChordCase {
    const char* text;
    // nullopt marks a text that must be refused. Otherwise the whole chord is compared, so a
    // modifier not named in the row is expected to keep its default.
    std::optional<KeyChord> chord;
};

class ParseChordTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ParseChordTest, ReadsNamesAndModifiers) {
    EXPECT_EQ(parseKeyChord(GetParam().text), GetParam().chord);
}

// Names match whatever their case and come back in one spelling: "right" gives Right and "l" gives
// L. Modifiers may come in either order, but a repeated one, an unknown one, or one with no key
// after it spoils the whole text.
INSTANTIATE_TEST_SUITE_P(
    Chords, ParseChordTest,
    ::testing::Values(ChordCase{"Right", KeyChord{.key = "Right"}},
                      ChordCase{"right", KeyChord{.key = "Right"}}, ChordCase{"l", KeyChord{.key = "L"}},
                      ChordCase{"Ctrl+[", KeyChord{.key = "[", .ctrl = true}},
                      ChordCase{"shift+ctrl+PgDown", KeyChord{.key = "PgDown", .ctrl = true, .shift = true}},
                      ChordCase{"Alt+F12", KeyChord{.key = "F12", .alt = true}},
                      ChordCase{"F13", std::nullopt}, ChordCase{"F0", std::nullopt},
                      ChordCase{"Esc", std::nullopt}, ChordCase{"Tab", std::nullopt},
                      ChordCase{"Rigth", std::nullopt}, ChordCase{"Ctrl+Ctrl+A", std::nullopt},
                      ChordCase{"Meta+A", std::nullopt}, ChordCase{"Ctrl+", std::nullopt},
                      ChordCase{"", std::nullopt}, ChordCase{"中", std::nullopt}));

// Owns one file on disk for the life of the object. Copying is deleted because a copy would remove
// the same path a second time.
class TempFile {
public:
    explicit TempFile(const std::string& text) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-keys-XXXXXX").string();
        // mkstemp writes the final name over the X's in pattern's own buffer, so path_ can only be
        // set after this call.
        const int fd = ::mkstemp(pattern.data());
        ::close(fd);
        path_ = pattern;
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a test loads the file.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<KeyChord> keysOf(const LoadedSettings& loaded, KeyCommand command) {
    // Commands are numbered from 1 and the key lists from 0, hence the minus one. A command
    // numbered 0 would wrap to a huge index, which at() answers with an exception.
    return loaded.values.keys.at(static_cast<std::size_t>(command) - 1);
}

TEST(KeysTableTest, EntriesReplaceACommandsKeysAndTakeThemFromOthers) {
    const TempFile file(
        "[keys]\nseek_forward = \"L\"\nseek_backward = [\"H\", \"n\"]\nvolume_up = \"Shift+Up\"\n");
    const LoadedSettings loaded = loadSettings(file.path());
    EXPECT_FALSE(loaded.firstProblem.has_value());
    EXPECT_EQ(keysOf(loaded, KeyCommand::Forward), (std::vector<KeyChord>{{.key = "L"}}));
    EXPECT_EQ(keysOf(loaded, KeyCommand::Back), (std::vector<KeyChord>{{.key = "H"}, {.key = "N"}}));
    // N went to seek_backward; Shift+N stays the next episode's.
    EXPECT_EQ(keysOf(loaded, KeyCommand::NextEpisode), (std::vector<KeyChord>{{.key = "N", .shift = true}}));
    EXPECT_EQ(keysOf(loaded, KeyCommand::VolumeUp), (std::vector<KeyChord>{{.key = "Up", .shift = true}}));
    // No entry names this command, so its default must come through unchanged.
    EXPECT_EQ(keysOf(loaded, KeyCommand::PlayPause), (std::vector<KeyChord>{{.key = "Space"}}));
}

struct BadEntryCase {
    // Also becomes the test's name in gtest, so it must be unique and hold no spaces or
    // punctuation.
    const char* name;
    const char* entry;  // the line after [keys], line 3 of the file
    // Compared whole, not searched for, so a change to the loader's wording has to be made here
    // too.
    const char* problem;
};

class BadKeysEntryTest : public ::testing::TestWithParam<BadEntryCase> {};

// Line 2 is good and stays; the bad line 3 is named and its command keeps Right.
TEST_P(BadKeysEntryTest, IsReportedAtItsLineAndTheDefaultStays) {
    const TempFile file(std::string("[keys]\nvolume_up = \"K\"\n") + GetParam().entry + "\n");
    const LoadedSettings loaded = loadSettings(file.path());
    ASSERT_TRUE(loaded.firstProblem.has_value());
    EXPECT_EQ(loaded.firstProblem->line, 3);
    EXPECT_EQ(loaded.firstProblem->what, GetParam().problem);
    EXPECT_EQ(describeProblem(loaded),
              "设置文件 " + file.path() + " 第 3 行：" + GetParam().problem + "，已忽略这一项，用默认值");
    // In the OneBadInAnArray row the good "L" must not be applied either: one bad element drops
    // the whole entry, so Forward has Right and not L.
    EXPECT_EQ(keysOf(loaded, KeyCommand::Forward), (std::vector<KeyChord>{{.key = "Right"}}));
    EXPECT_EQ(keysOf(loaded, KeyCommand::VolumeUp), (std::vector<KeyChord>{{.key = "K"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BadKeysEntryTest,
    ::testing::Values(
        BadEntryCase{"UnknownKeyName", "seek_forward = \"Rigth\"",
                     "「keys.seek_forward」不是能用的按键（如 \"Right\"、\"Shift+N\"、\"Ctrl+[\"）"},
        BadEntryCase{"OneBadInAnArray", "seek_forward = [\"L\", \"Esc\"]",
                     "「keys.seek_forward」不是能用的按键（如 \"Right\"、\"Shift+N\"、\"Ctrl+[\"）"},
        BadEntryCase{"NotAText", "seek_forward = 5", "「keys.seek_forward」应为按键名，如 \"Right\""},
        BadEntryCase{"EmptyArray", "seek_forward = []", "「keys.seek_forward」应为一到四个按键"},
        BadEntryCase{"UnknownCommand", "seek_sideways = \"L\"", "未知的键「keys.seek_sideways」"},
        BadEntryCase{"Fullscreen", "fullscreen = \"G\"",
                     "「keys.fullscreen」不能改：播放页面自己要收到 F 才能全屏"}),
    [](const ::testing::TestParamInfo<BadEntryCase>& info) { return std::string(info.param.name); });

TEST(KeysTableTest, DefaultsBindNoKeyTwice) {
    const KeyBindings bindings = defaultKeyBindings();
    std::vector<KeyChord> seen;
    for (const std::vector<KeyChord>& keys : bindings) {
        for (const KeyChord& chord : keys) {
            // Counting against the chords seen so far catches a repeat within one command as well
            // as between two, and fails at the second appearance.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), chord), 0) << chordText(chord);
            seen.push_back(chord);
        }
    }
    // Adding or dropping a default key means changing this total. Without it, empty bindings would
    // pass the loop with nothing compared.
    EXPECT_EQ(seen.size(), 22U);
}

}  // namespace
}  // namespace velmora::settings
