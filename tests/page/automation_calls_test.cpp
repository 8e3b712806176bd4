/*
 * Checks how a Value is turned into text, a number or an object, and that a step on a null object
 * gives an empty Value.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "page/AutomationCalls.h"
#include "page/FakeWindows.h"

namespace velmora::page {
namespace {

TEST(AutomationCallsTest, ValuesConvertByTheEmptyResultRule) {
    // Declared before the object, so it is destroyed after it; the object's destructor still
    // writes to this counter.
    int alive = 0;
    const ObjectRef object = std::make_shared<testing::CountedObject>(alive);
    // Text counts as a number only as a whole, so "42px" gives 0 and not 42. Fractions are cut
    // toward zero, -2.75 to -2, and 1e12 stops at the largest int while its text keeps all the
    // digits.
    struct Case {
        const char* label;
        Value value;
        Text text;
        int number;
        bool isObject;
    } cases[] = {
        {"nothing", Value{}, "", 0, false},
        {"text", Value{Text("abc")}, "abc", 0, false},
        {"numeric text", Value{Text("42")}, "42", 42, false},
        {"half-numeric text", Value{Text("42px")}, "42px", 0, false},
        {"integer number", Value{100.0}, "100", 100, false},
        {"fraction", Value{12.5}, "12.5", 12, false},
        {"negative fraction truncates toward zero", Value{-2.75}, "-2.75", -2, false},
        {"negative zero", Value{-0.0}, "0", 0, false},
        {"huge number clamps", Value{1e12}, "1000000000000", std::numeric_limits<int>::max(), false},
        {"not a number", Value{std::nan("")}, "", 0, false},
        {"object", Value{object}, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(asText(c.value), c.text);
        EXPECT_EQ(asNumber(c.value), c.number);
        EXPECT_EQ(asObject(c.value) != nullptr, c.isObject);
    }
}

// A null object at any point of a walk must yield the empty state, so callers can chain steps and
// check only the end result.
TEST(AutomationCallsTest, StepsOnAnEmptyObjectGiveNothing) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(getMember(nullptr, "body")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(callMember(nullptr, "tags", {Value{Text("a")}})));
}

}  // namespace
}  // namespace velmora::page
