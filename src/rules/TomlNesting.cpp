#include "rules/TomlNesting.h"

namespace velmora::rules {

std::optional<NestingProblem> tooDeeplyNested(std::string_view toml, int limit) {
    int line = 1;
    int column = 0;
    int brackets = 0;  // [ and { open, table headers and values alike
    int dots = 0;      // dots in the key being read
    bool inValue = false;
    for (std::size_t i = 0; i < toml.size(); ++i) {
        const char c = toml[i];
        ++column;
        if (c == '\n') {
            ++line;
            column = 0;
            dots = 0;
            inValue = false;
            continue;
        }
        if (c == '#') {
            while (i + 1 < toml.size() && toml[i + 1] != '\n') {
                ++i;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            // Strings: skip to the closing quote (three for a multi-line one), counting lines.
            const bool triple = toml.substr(i, 3) == std::string_view(c == '"' ? R"(""")" : "'''");
            const std::size_t open = triple ? 3 : 1;
            std::size_t j = i + open;
            for (; j < toml.size(); ++j) {
                if (c == '"' && toml[j] == '\\') {
                    ++j;
                    continue;
                }
                if (toml[j] == '\n') {
                    if (!triple) {
                        break;
                    }
                    ++line;
                    column = 0;
                }
                if (toml[j] == c && (!triple || toml.substr(j, 3) == toml.substr(i, 3))) {
                    j += open - 1;
                    break;
                }
            }
            i = j < toml.size() && toml[j] != '\n' ? j : j - 1;
            continue;
        }
        if (c == '[' || c == '{') {
            ++brackets;
            dots = 0;
            if (c == '{') {
                inValue = false;
            }
        } else if (c == ']' || c == '}') {
            --brackets;
        } else if (c == '=') {
            inValue = true;
            dots = 0;
        } else if (c == ',') {
            inValue = false;
            dots = 0;
        } else if (c == '.' && !inValue) {
            ++dots;
        }
        if (brackets > limit || dots + brackets > limit) {
            return NestingProblem{line, column, brackets > limit ? brackets : dots + brackets};
        }
    }
    return std::nullopt;
}

}  // namespace velmora::rules
