/*
 * Carries out late-bound property reads and calls, and converts the Values they give into objects,
 * texts or ints. An empty ObjectRef or a Value of another kind comes out as an empty result or 0,
 * so the output of one helper can go straight into the next.
 */
#include "page/AutomationCalls.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace velmora::page {

Value getMember(const ObjectRef& object, const std::string& member) {
    if (!object) {
        return {};
    }
    return object->get(member);
}

Value callMember(const ObjectRef& object, const std::string& member, const std::vector<Value>& args) {
    if (!object) {
        return {};
    }
    return object->call(member, args);
}

ObjectRef asObject(const Value& value) {
    if (const auto* object = std::get_if<ObjectRef>(&value)) {
        return *object;
    }
    return {};
}

Text numberText(double number) {
    if (!std::isfinite(number)) {
        return {};
    }
    if (number == 0) {
        // Negative zero compares equal to 0 and would otherwise print its sign.
        number = 0;  // no "-0"
    }
    std::array<char, 64> buffer{};
    // The shortest form that reads back exactly; whole numbers in plain digits, like the DOM prints them.
    const bool whole = std::trunc(number) == number && std::fabs(number) < 1e21;
    const auto [end, error] =
        whole ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), number, std::chars_format::fixed)
              : std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
    if (error != std::errc{}) {
        return {};
    }
    return Text(buffer.data(), end);
}

Text asText(const Value& value) {
    if (const auto* text = std::get_if<Text>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<double>(&value)) {
        return numberText(*number);
    }
    return {};
}

int asNumber(const Value& value) {
    double number = 0;
    if (const auto* held = std::get_if<double>(&value)) {
        number = *held;
    } else if (const auto* text = std::get_if<Text>(&value)) {
        const char* first = text->data();
        const char* last = first + text->size();
        const auto [end, error] = std::from_chars(first, last, number);
        // The parse must use up the whole text: "12px" stops after 12 and gives 0, as does a
        // number too large for a double.
        if (text->empty() || error != std::errc{} || end != last) {
            return 0;
        }
    } else {
        return 0;
    }
    // from_chars accepts the text "nan", and clamp would let it through to the cast.
    if (std::isnan(number)) {
        return 0;
    }
    constexpr double kMax = std::numeric_limits<int>::max();
    constexpr double kMin = std::numeric_limits<int>::min();
    // Clamped while still a double, because casting a value outside int's range is undefined: 3e9
    // gives 2147483647, and -2.7 gives -2.
    return static_cast<int>(std::trunc(std::clamp(number, kMin, kMax)));
}

}  // namespace velmora::page
