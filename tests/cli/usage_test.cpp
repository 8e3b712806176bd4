// The command-line contract every command shares: help, exit codes and usage errors.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace velmora::cli::test {
namespace {

// Runs the command line through runCli and checks the exit code, stdout and stderr it returns.
// Help requests must exit 0 and print usage on stdout, while malformed lines must exit 2 and print
// their message and a usage line on stderr alone. The command list drives both help tests, so a
// name added here is checked in the program help and for its own help page. Usage errors come from
// a table in which each row becomes one test.
const std::vector<std::string> kCommands = {"fetch",   "scrape", "menu",   "search", "encode",
                                            "between", "all",    "decode", "history"};

TEST(CliHelp, ProgramHelpListsEveryCommandAndExitsZero) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
          std::vector<std::string>{"help"}}) {
        SCOPED_TRACE(args.front());
        const CliResult r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.out.starts_with("usage: velmora-cli COMMAND")) << r.out;
        for (const std::string& command : kCommands) {
            // The line break and two spaces pin the match to the start of an indented line, and
            // the space after the name stops a longer name with the same beginning from matching.
            EXPECT_NE(r.out.find("\n  " + command + " "), std::string::npos) << command << " missing in\n"
                                                                             << r.out;
        }
        EXPECT_EQ(r.err, "");
    }
}

// --help works on every command, in any position before "--", and even on a line that is otherwise wrong.
TEST(CliHelp, EveryCommandHasHelp) {
    for (const std::string& command : kCommands) {
        // The second form holds an unknown option ahead of -h, so it passes only if help wins over
        // the usage error that --bogus alone would give.
        for (const std::vector<std::string>& args : {std::vector<std::string>{command, "--help"},
                                                     std::vector<std::string>{command, "x", "--bogus", "-h"},
                                                     std::vector<std::string>{"help", command}}) {
            // Reading args[1] relies on each list above having at least two entries.
            SCOPED_TRACE(args[0] + " " + args[1]);
            const CliResult r = runCli(args);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(r.out.starts_with("usage: velmora-cli " + command)) << r.out;
            EXPECT_NE(r.out.find("  -h, --help"), std::string::npos) << r.out;
        }
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    // Matched as a substring, so a row needs only the telling part of the text.
    std::string message;  // expected in stderr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UsageCase; failures then show the case name instead of a raw dump.
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageError, ExitsTwoWithMessageAndUsageLine) {
    const UsageCase& c = GetParam();
    const CliResult r = runCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: velmora-cli"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores. In the last row, C3 opens a two-byte UTF-8 sequence but "(" cannot continue it,
// hence offset 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsageError,
    ::testing::Values(
        UsageCase{"NoCommand", {}, "usage: velmora-cli COMMAND"},
        UsageCase{"UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'"},
        UsageCase{"HelpForUnknownCommand", {"help", "frobnicate"}, "unknown command 'frobnicate'"},
        UsageCase{"MissingOperand", {"between", "a"}, "expects LEFT RIGHT (1 given)"},
        UsageCase{"TooManyOperands", {"between", "a", "b", "c"}, "too many operands"},
        UsageCase{"OperandToCommandWithout", {"decode", "x"}, "takes no operands"},
        UsageCase{"UnknownOption", {"encode", "--nope", "x"}, "unknown option --nope"},
        UsageCase{"UnknownShortOption", {"encode", "-x"}, "unknown option -x"},
        UsageCase{"MissingValue", {"between", "a", "b", "--start"}, "--start needs a value (N)"},
        UsageCase{"ValueOnFlag", {"encode", "--gbk=yes", "x"}, "--gbk takes no value"},
        UsageCase{"FlagTwice", {"encode", "--gbk", "--gbk", "x"}, "--gbk given more than once"},
        UsageCase{"BadNumber", {"between", "--start", "2x", "a", "b"}, "--start needs a byte position"},
        UsageCase{"ZeroPosition", {"between", "--start=0", "a", "b"}, "--start needs a byte position"},
        UsageCase{"UnknownEscape", {"all", "a\\d", "b"}, "LEFT has an unknown escape \\d"},
        UsageCase{"TrailingBackslash", {"all", "a", "b\\"}, "RIGHT ends in a lone backslash"},
        UsageCase{
            "InvalidUtf8Argument", {"encode", "\xC3("}, "TEXT is not valid UTF-8 text (byte offset 0)"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// "--" ends the options, so a marker may start with a dash; "-" alone is an operand.
TEST(CliOperands, DoubleDashEndsOptions) {
    CliOptions options;
    options.input = "<!-- note --> rest";
    // Here LEFT is "<!--" and RIGHT is "-->", so the output is " note " with both spaces kept,
    // plus a line break.
    const CliResult r = runCli({"between", "--", "<!--", "-->"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, " note \n");
}

}  // namespace
}  // namespace velmora::cli::test
