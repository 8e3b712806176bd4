// The rule loader on any bytes: a rule, or errors that each carry the file, a line and a column from 1
// and a reason; never a crash, a hang or a stack overflow (deep nesting is refused before toml++).
//
// Input: flags (unused), the rule file's bytes.

#include <cstdint>
#include <string>

#include "rules/RuleLoader.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 1);
    const std::string& text = in.field(0);
    const velmora::rules::LoadedRule loaded = velmora::rules::loadRule(text, "f.toml");
    using velmora::fuzz::check;
    check(loaded.rule.has_value() != !loaded.errors.empty(), "a rule and errors, or neither");
    for (const auto& error : loaded.errors) {
        check(error.file == "f.toml" && error.line >= 1 && error.column >= 1 && !error.reason.empty(),
              "an error without its place or reason", error.located());
        check(error.located().rfind("f.toml:", 0) == 0, "an error not written FILE:LINE:COLUMN",
              error.located());
    }
    if (loaded.rule) {
        check(!loaded.rule->layouts.empty() && !loaded.rule->hosts.empty(),
              "a rule without layouts or hosts");
    }
    return 0;
}
