#pragma once

// Rule 0: the built-in portal as a rule, compiled in from data/portals/builtin.toml. The program reads
// the built-in portal with its compiled scrapers; this rule describes the same thing for users to copy,
// and tests hold the two to each other.

#include <string>
#include <string_view>

#include "hosts/HostConfig.h"
#include "rules/Rule.h"

namespace velmora::rules {

// The file's text, as shipped (hosts at the program's defaults).
extern const std::string_view kBuiltinRuleText;

// The text with the search and main hosts of hosts in its [hosts] table.
std::string builtinRuleText(const hosts::HostConfig& hosts);

// Rule 0 loaded; the embedded text always loads (a test checks it), so this never fails.
Rule builtinRule(const hosts::HostConfig& hosts = {});

}  // namespace velmora::rules
