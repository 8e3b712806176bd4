#include "base/TomlNesting.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora::base {
namespace {

struct NestingCase {
    const char* name;
    std::string text;
    int line;  // 0: within the limit
    int column;
};

// Limit 3: key parts, header brackets, inline tables and arrays add up; strings and comments do not.
TEST(TomlNesting, TheFirstPlacePastTheLimitIsNamed) {
    const NestingCase cases[] = {
        {"flat", "a = 1\n[t]\nb.c = [1, 2]\n", 0, 0},
        {"dotted key", "x = 1\na.b.c.d.e = 1\n", 2, 8},
        {"header bracket and key parts", "[a.b.c.d]\n", 1, 7},
        {"inline tables and arrays", "[a.b]\nc = {d = {e = [[1]]}}\n", 2, 16},
        {"arrays", "x = [[[[1]]]]\n", 1, 8},
        {"closed brackets do not count", "x = [[1], [2], [[3]]]\n", 0, 0},
        {"a float's dot in a value", "x = {y = 1.5}\n", 0, 0},
        {"brackets in strings", "x = \"[[[[\"\ny = '{{{{'\n", 0, 0},
        {"escaped quote", "x = \"\\\"[[[[\"\n", 0, 0},
        {"multi-line string", "x = \"\"\"\n[[[[\n\"\"\"\ny = [[[[1]]]]\n", 4, 8},
        {"comment", "# [[[[\nx = 1 # {{{{\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = tomlNestedTooDeep(c.text, 3);
        if (c.line == 0) {
            EXPECT_FALSE(problem.has_value());
            continue;
        }
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->line, c.line);
        EXPECT_EQ(problem->column, c.column);
    }
}

}  // namespace
}  // namespace velmora::base
