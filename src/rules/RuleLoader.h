#pragma once

// Reading a rule file: checked before parsing (kind, size, nesting), parsed with toml++, every key and
// value checked, XPath and regular expressions compiled. Problems come back located, never thrown.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/Rule.h"

namespace velmora::rules {

// A rule file is at most this large.
inline constexpr std::size_t kMaxRuleBytes = std::size_t{256} * 1024;
// Tables, arrays and dotted keys nest at most this deep.
inline constexpr int kMaxRuleNesting = 32;

struct RuleError {
    std::string file;
    int line = 1;
    int column = 1;
    std::string reason;
    // "FILE:LINE:COLUMN: reason"
    std::string located() const;
};

struct LoadedRule {
    std::optional<Rule> rule;  // set only when errors is empty
    std::vector<RuleError> errors;
};

// text is the file's content; file names it in messages.
LoadedRule loadRule(std::string_view text, const std::string& file);
// Reads path (a regular file of at most kMaxRuleBytes) and loads it.
LoadedRule loadRuleFile(const std::filesystem::path& path);

}  // namespace velmora::rules
