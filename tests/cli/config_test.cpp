// config: every key's value in effect and its source, from the settings file and the environment.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace velmora::cli::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own configuration home in a fresh temporary folder, so that a settings file
// written by one test is never read by another.
class CliConfig : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "velmora-cli-config-XXXXXX").string();
        home_ = ::mkdtemp(pattern.data());
        fs::create_directories(home_ / "velmora");
    }
    void TearDown() override { fs::remove_all(home_); }

    void writeSettings(const std::string& text) const {
        // The stream is a temporary and closes at the end of this statement, so the text is in the
        // file before the command is started.
        std::ofstream(home_ / "velmora" / "velmora.toml", std::ios::binary) << text;
    }
    CliResult config(std::map<std::string, std::string> env, std::vector<std::string> extra = {}) const {
        // Replaces the folder that does not exist, which runCli sets by default, so the child
        // reads this test's settings file.
        env["XDG_CONFIG_HOME"] = home_.string();
        std::vector<std::string> args = {"config"};
        args.insert(args.end(), extra.begin(), extra.end());
        CliOptions options;
        options.env = std::move(env);
        return runCli(args, options);
    }
    std::string file() const { return (home_ / "velmora" / "velmora.toml").string(); }

    fs::path home_;
};

TEST_F(CliConfig, PrintsEachKeyWithItsSource) {
    writeSettings(
        "[hosts]\nsearch = \"portal.example\"\nline6 = \"file6.example:86\"\n"
        "[playback]\nnext_episode = false\n");
    // line6 is set in both places and the environment has to win over the file. The empty
    // VELMORA_MAIN_HOST makes runCli remove that variable from the child, so a value in the
    // tester's own environment cannot replace the expected default.
    const CliResult r = config({{"VELMORA_LINE6_HOST", "env6.example"}, {"VELMORA_MAIN_HOST", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "# " + file() +
                         "\n"
                         "hosts.search = \"portal.example\"  # file\n"
                         "hosts.main = \"127.0.0.1:28380\"  # default\n"
                         "hosts.line0 = \"127.0.0.1:28381\"  # default\n"
                         "hosts.line1 = \"127.0.0.1:28382\"  # default\n"
                         "hosts.line2 = \"127.0.0.1:28383\"  # default\n"
                         "hosts.line3 = \"127.0.0.1:28384\"  # default\n"
                         "hosts.line4 = \"127.0.0.1:28385\"  # default\n"
                         "hosts.line5 = \"127.0.0.1:28386\"  # default\n"
                         "hosts.line6 = \"env6.example\"  # environment (VELMORA_LINE6_HOST)\n"
                         "history.record = true  # default\n"
                         "playback.next_episode = false  # file\n"
                         "playback.next_episode_countdown = 5  # default\n");
}

TEST_F(CliConfig, NamesTheLineOfAProblemAndKeepsTheDefault) {
    writeSettings("[hosts]\nmain = \"m.example\"\n[playback]\nnext_episode_countdown = 99\n");
    const CliResult r = config({}, {"--json"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find(R"({"key": "playback.next_episode_countdown", "value": 5, "source": "default"})"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(R"({"key": "hosts.main", "value": "m.example", "source": "file"})"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(
        r.err,
        "velmora-cli config: 设置文件 " + file() +
            " 第 4 行：「playback.next_episode_countdown」应为 0 到 60 的整秒数，已忽略这一项，用默认值\n");
}

}  // namespace
}  // namespace velmora::cli::test
