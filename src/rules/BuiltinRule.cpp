#include "rules/BuiltinRule.h"

#include <cstdlib>

#include "rules/RuleLoader.h"

namespace velmora::rules {

namespace {

// The one line of [hosts] that names host; its value is replaced.
void replaceHostLine(std::string& text, std::string_view name, const std::string& host) {
    const std::string key = "\n" + std::string(name) + " = \"";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) {
        return;
    }
    const std::size_t start = at + key.size();
    const std::size_t end = text.find('"', start);
    if (end != std::string::npos) {
        text.replace(start, end - start, host);
    }
}

}  // namespace

std::string builtinRuleText(const hosts::HostConfig& hosts) {
    std::string text(kBuiltinRuleText);
    replaceHostLine(text, "search", hosts.searchHost);
    replaceHostLine(text, "main", hosts.mainHost);
    return text;
}

Rule builtinRule(const hosts::HostConfig& hosts) {
    LoadedRule loaded = loadRule(builtinRuleText(hosts), "builtin");
    if (!loaded.rule) {
        // Only a broken build gets here (the embedded file is tested); the hosts come checked.
        std::abort();
    }
    return std::move(*loaded.rule);
}

}  // namespace velmora::rules
