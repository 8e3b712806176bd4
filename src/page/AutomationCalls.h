#pragma once

// Late-bound calls that follow the empty-result rule: a step on an empty object, a member the object
// lacks or a call that fails gives an empty Value, and the next step simply works on that. Queries chain
// these helpers without testing anything in between.

#include <string>
#include <vector>

#include "page/Ports.h"
#include "text/Text.h"

namespace velmora::page {

Value getMember(const ObjectRef& object, const std::string& member);
Value callMember(const ObjectRef& object, const std::string& member, const std::vector<Value>& args);

// The object a value holds; empty for anything else.
ObjectRef asObject(const Value& value);
// A text as it is; a number in decimal (integers without a fractional part); empty for anything else.
Text asText(const Value& value);
// A number truncated toward zero and clamped to int; a text that is wholly a decimal number is read as
// one; 0 for anything else.
int asNumber(const Value& value);

// Decimal form of a number: "100" for 100.0, "12.5" for 12.5, empty when it is not finite.
Text numberText(double number);

}  // namespace velmora::page
