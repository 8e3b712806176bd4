/*
 * Walks the text once, byte by byte, with a small state machine that tells plain TOML from strings
 * and comments. In plain text an open bracket adds to a running depth and its closing bracket
 * takes the same amount off again. The scan stops at the first dot or bracket that takes the count
 * past the limit.
 */
#include "base/TomlNesting.h"

#include <vector>

namespace velmora::base {

namespace {

enum class State { Plain, Basic, Literal, MultiBasic, MultiLiteral, Comment };

// A tail shorter than part compares unequal, so no length check is needed; at must not exceed the
// text's size, or substr throws.
bool startsWith(std::string_view text, std::size_t at, std::string_view part) {
    return text.substr(at, part.size()) == part;
}

}  // namespace

std::optional<TomlNestingProblem> tomlNestedTooDeep(std::string_view text, int limit) {
    int line = 1;
    std::size_t lineStart = 0;
    State state = State::Plain;
    // What each open bracket added: the parts of the key before it and the bracket itself.
    std::vector<int> opened;
    int depth = 0;     // the sum of opened
    int keyParts = 0;  // dots since the last '=', ',', bracket or line end
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
            if (state == State::Plain || state == State::Comment || state == State::Basic ||
                state == State::Literal) {
                // A one-line string cannot cross a line end, so an unclosed one is dropped here
                // and later brackets still count. Multi-line strings carry on, and open brackets
                // keep their depth.
                state = State::Plain;
                keyParts = 0;
            }
            continue;
        }
        switch (state) {
            case State::Plain:
                if (c == '#') {
                    state = State::Comment;
                } else if (c == '"' || c == '\'') {
                    const bool multi = startsWith(text, i, c == '"' ? R"(""")" : "'''");
                    state = c == '"' ? (multi ? State::MultiBasic : State::Basic)
                                     : (multi ? State::MultiLiteral : State::Literal);
                    // Skips two of the three opening quotes, the loop's own step the third;
                    // otherwise the second quote would be taken as a closing one.
                    i += multi ? 2 : 0;
                } else if (c == '.') {
                    // With limit 2, "[a.b.c]" has depth 1 after the bracket, reaches 2 at the
                    // first dot and 3 at the second, which is reported as column 5.
                    if (depth + ++keyParts > limit) {
                        return TomlNestingProblem{line, static_cast<int>(i - lineStart) + 1};
                    }
                } else if (c == '[' || c == '{') {
                    opened.push_back(keyParts + 1);
                    depth += keyParts + 1;
                    keyParts = 0;
                    if (depth > limit) {
                        return TomlNestingProblem{line, static_cast<int>(i - lineStart) + 1};
                    }
                } else if (c == ']' || c == '}') {
                    // A closing bracket with no partner is ignored, so depth never goes below
                    // zero.
                    if (!opened.empty()) {
                        depth -= opened.back();
                        opened.pop_back();
                    }
                    keyParts = 0;
                } else if (c == '=' || c == ',') {
                    keyParts = 0;
                }
                break;
            case State::Basic:
            case State::MultiBasic:
                // A backslash at a line end is not skipped as a pair, so the newline still reaches
                // the line count above.
                if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                    ++i;  // an escaped character, a quote included
                } else if (c == '"' && (state == State::Basic || startsWith(text, i, R"(""")"))) {
                    if (state == State::MultiBasic) {
                        i += 2;
                        // A closing """ may be followed by up to two quotes that belong to the string.
                        for (int extra = 0; extra < 2 && i + 1 < text.size() && text[i + 1] == '"'; ++extra) {
                            ++i;
                        }
                    }
                    state = State::Plain;
                }
                break;
            case State::Literal:
            case State::MultiLiteral:
                if (c == '\'' && (state == State::Literal || startsWith(text, i, "'''"))) {
                    if (state == State::MultiLiteral) {
                        i += 2;
                        // Of five quotes in a row, three close and two are text; left unread,
                        // those two would be taken for a new string.
                        for (int extra = 0; extra < 2 && i + 1 < text.size() && text[i + 1] == '\'';
                             ++extra) {
                            ++i;
                        }
                    }
                    state = State::Plain;
                }
                break;
            case State::Comment:
                break;
        }
    }
    return std::nullopt;
}

}  // namespace velmora::base
