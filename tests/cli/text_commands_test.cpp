// encode, between and all on stdin: the core's text routines behind the locale edge.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace velmora::cli::test {
namespace {

// The input is taken by value and moved into the options, so callers can pass a literal or a
// string holding zero bytes. The environment is left at the CliOptions default.
CliResult runWithInput(const std::vector<std::string>& args, std::string input) {
    CliOptions options;
    options.input = std::move(input);
    return runCli(args, options);
}

// The expected text is the whole of standard output, including the line break the command adds.
// What belongs on standard error differs between the two tests that use this type.
struct EncodeCase {
    const char* name;
    std::vector<std::string> args;
    std::string expected;
};

TEST(CliEncode, ModesOfTheOperand) {
    // Without an option every byte is escaped, letters too: a is 61 in hex and becomes %61. With
    // --keep-unreserved letters, digits, "." and "-" pass, but "_" and "~" are still escaped,
    // unlike in RFC 3986. The --gbk option changes which bytes are escaped: 中 is E4 B8 AD in UTF-8
    // and D6 D0 in GBK.
    const EncodeCase cases[] = {
        {"empty", {"encode", ""}, "\n"},
        {"system mode escapes letters", {"encode", "abc"}, "%61%62%63\n"},
        {"keep unreserved", {"encode", "--keep-unreserved", "a b"}, "a%20b\n"},
        {"unreserved pass unchanged", {"encode", "--keep-unreserved", "1.5-2"}, "1.5-2\n"},
        {"slash and tilde escaped", {"encode", "--keep-unreserved", "/_~"}, "%2F%5F%7E\n"},
        {"tab keeps leading zero", {"encode", "\t"}, "%09\n"},
        {"two Chinese characters from UTF-8", {"encode", "中文"}, "%E4%B8%AD%E6%96%87\n"},
        {"two Chinese characters from GBK", {"encode", "--gbk", "中文"}, "%D6%D0%CE%C4\n"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

// Each stdin line is one title; CR LF line ends and a missing final line break are both fine.
TEST(CliEncode, EachLineOfStdin) {
    // The empty second line gives an empty output line, so output lines stay matched to input
    // lines. A carriage return left in place would show up as %0D.
    const CliResult r = runWithInput({"encode", "--keep-unreserved"}, "a b\r\n\r\n中\nlast");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "a%20b\n\n%E4%B8%AD\nlast\n");
}

TEST(CliEncode, BadLineIsNamed) {
    const CliResult r = runWithInput({"encode"}, "ok\nbad \xFF\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("line 2 of standard input is not valid UTF-8"), std::string::npos) << r.err;
}

// A character GBK lacks cannot reach the core unchanged: the user is told, and the job still runs
// with the character replaced by "?" and the rest of the text as it was.
TEST(CliEncode, CharacterWithoutGbkFormIsReportedNotHidden) {
    // The four bytes of the emoji become a single "?", hence one %3F and not four. In the second
    // case the literal is split before b, because b is a hex digit and would be read as part of
    // the escape \x80.
    const EncodeCase cases[] = {
        {"an emoji alone", {"encode", "\xF0\x9F\x98\x80"}, "%3F\n"},
        {"an emoji between letters",
         {"encode",
          "a\xF0\x9F\x98\x80"
          "b"},
         "%61%3F%62\n"},
        {"an emoji beside Chinese", {"encode", "--keep-unreserved", "\xF0\x9F\x98\x80中"}, "%3F%E4%B8%AD\n"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runCli(c.args);
        // The replacement is a warning, not a failure, so the exit code stays 0 and the result is
        // still printed.
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.err.find("warning: TEXT has characters that GBK cannot hold"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

// Shared by the between and all tests. The input field is what the command reads from standard
// input.
struct BetweenCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitCode;
    std::string out;
};

TEST(CliBetween, Cases) {
    // The placeholder #引号 stands for a double quote. The right marker is searched for after the
    // left one, so "] then [ open" finds nothing. In "x[1]y[2]" the first "[" is the second
    // character, so --start 5 is past it and the result is 2. A typed \t becomes a tab unless
    // --literal keeps it as a backslash and a t.
    const BetweenCase cases[] = {
        {"quote placeholder on both sides", {"between", "#引号", "#引号"}, "say \"word\" now", 0, "word\n"},
        {"first left marker counts", {"between", "[", "]"}, "x[1]y[2]", 0, "1\n"},
        {"right marker only before left", {"between", "[", "]"}, "] then [ open", 1, ""},
        {"adjacent markers look like missing", {"between", "[", "]"}, "[]", 1, ""},
        {"start skips the first section", {"between", "--start", "5", "[", "]"}, "x[1]y[2]", 0, "2\n"},
        {"letter case exact by default", {"between", "<A>", "</A>"}, "<a>x</a>", 1, ""},
        {"ignore case", {"between", "--ignore-case", "<A>", "</A>"}, "<a>x</a>", 0, "x\n"},
        {"escapes in markers", {"between", "\\t", "\\r\\n"}, "a\tcell\r\nrest", 0, "cell\n"},
        {"literal markers", {"between", "--literal", "\\t", "!"}, "a\\tcell!", 0, "cell\n"},
        {"Chinese markers and text", {"between", "站点排序：", "。"}, "站点排序：甲乙。", 0, "甲乙\n"},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runWithInput(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        // An empty section and a missing marker both end here, with the same message and exit code
        // 1.
        if (c.exitCode == 1) {
            EXPECT_NE(r.err.find("velmora-cli between: no text between the markers"), std::string::npos)
                << r.err;
        }
    }
}

TEST(CliAll, Cases) {
    // Unlike between, all accepts an empty entry: "x[]" prints an empty line and exits with 0. The
    // markers are not patterns, so "(ab)" is passed over because it lacks the literal "(.*?". The
    // title 乙 is dropped because its closing tag is followed by a bare line feed, without the
    // carriage return that the marker asks for. With no match JSON still prints an empty array,
    // but the exit code is 1 as in text mode.
    const BetweenCase cases[] = {
        {"two entries in order", {"all", "<b>", "</b>"}, "<b>one</b> <b>two</b>", 0, "one\ntwo\n"},
        {"pattern characters are literal", {"all", "(.*?", ")"}, "(.*?x) (ab) (.*?y)", 0, "x\ny\n"},
        {"empty entry between adjacent markers", {"all", "[", "]"}, "x[]", 0, "\n"},
        {"menu title markers need CR",
         {"all", "<span class=\\\"s1\\\">", "</span>\\r"},
         "<span class=\"s1\">甲</span>\r\n<span class=\"s1\">乙</span>\n",
         0,
         "甲\n"},
        {"nothing found", {"all", "<b>", "</b>"}, "plain", 1, ""},
        {"json array",
         {"all", "--json", "<b>", "</b>"},
         "<b>a\"b</b><b>\\</b><b>中\t</b>",
         0,
         "[\"a\\\"b\", \"\\\\\", \"中\\t\"]\n"},
        {"json empty array", {"all", "--json", "<b>", "</b>"}, "", 1, "[]\n"},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runWithInput(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// Input that is not text in the locale is refused with a reason instead of being mangled.
TEST(CliTextInput, RefusesInvalidInput) {
    // C0 AF is an overlong form and ED A0 80 encodes the surrogate D800; UTF-8 forbids both.
    // Offsets count from 0, so the bad byte after "ok " is at 3. The explicit length 3 is needed
    // because a string built from a plain literal would end at the zero byte.
    const struct {
        const char* name;
        std::string input;
        std::string message;
    } cases[] = {
        {"invalid UTF-8", "ok \xC0\xAF", "standard input is not valid UTF-8 text (byte offset 3)"},
        {"surrogate encoded in UTF-8", "\xED\xA0\x80", "is not valid UTF-8 text"},
        {"zero byte", std::string("a\0b", 3), "standard input holds a zero byte at offset 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With these markers the zero byte case would have a match between a and b, so the empty
        // output shows that the input was refused before any search.
        const CliResult r = runWithInput({"all", "a", "b"}, c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// decode takes a response body's raw bytes (not locale text) and prints it as text.
TEST(CliDecode, DeclaredCharsetOrGbk) {
    // The bytes D6 D0 CE C4 are 中文 in GBK, which applies when no charset is declared. The note
    // repeats the declared name in its own letter case. The length 5 keeps the zero byte and the
    // "cd" behind it in the input, so the result "ab" comes from decode and not from the literal.
    const struct {
        const char* name;
        std::string input;
        std::string out;
        std::string charsetNote;
    } cases[] = {
        {"no declaration means GBK", "<p>\xD6\xD0\xCE\xC4</p>", "<p>中文</p>", "charset: (none declared)\n"},
        {"declared utf-8", "<META CHARSET='UTF-8'><p>中文</p>", "<META CHARSET='UTF-8'><p>中文</p>",
         "charset: UTF-8\n"},
        {"declared gbk", "<meta charset=gbk>\xD6\xD0", "<meta charset=gbk>中", "charset: gbk\n"},
        {"text ends at a zero byte", std::string("ab\0cd", 5), "ab", "charset: (none declared)\n"},
        {"empty body", "", "", "charset: (none declared)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = runWithInput({"decode"}, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The text is printed without an added line break, and the charset note goes to standard
        // error, so standard output holds the decoded text alone.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.charsetNote);
    }
}

// The C locale names ASCII; it is read as UTF-8, so a bare environment still handles Chinese text.
TEST(CliLocale, CLocaleReadsUtf8) {
    // Both variables name the C locale. Read strictly as ASCII, the Chinese bytes in this input
    // would not be valid text.
    CliOptions options;
    options.input = "<b>中文</b>";
    options.env = {{"LC_ALL", "C"}, {"LANG", "C"}};
    const CliResult r = runCli({"all", "<b>", "</b>"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "中文\n");
}

}  // namespace
}  // namespace velmora::cli::test
