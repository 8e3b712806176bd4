#pragma once

// The regular expression allTextsBetween stands for, run through PCRE2 the way Perl's //g runs it. Tests
// hold the literal scanner to it and the benchmark measures it, so it lives in one place. Header-only
// because tests/ and bench/ build one source file per program.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <string>
#include <string_view>

#include <pcre2.h>

#include "text/Text.h"

namespace velmora::text::reference {

// Quotes a marker with \Q...\E, splitting a "\E" inside it so that it stays literal.
inline std::string quoted(std::string_view marker) {
    std::string result = "\\Q";
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (marker[i] == '\\' && i + 1 < marker.size() && marker[i + 1] == 'E') {
            result += "\\E\\\\E\\Q";
            ++i;
        } else {
            result += marker[i];
        }
    }
    return result + "\\E";
}

inline std::string betweenPattern(std::string_view left, std::string_view right) {
    return "(?<=" + quoted(left) + ").*?(?=" + quoted(right) + ")";
}

// A compiled pattern with its match data, optionally JIT-compiled. Compiled with no options.
class CompiledPattern {
public:
    CompiledPattern(const std::string& pattern, bool jit) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error,
                              &offset, nullptr);
        if (code_ != nullptr) {
            if (jit) {
                pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
            }
            matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
        }
    }
    CompiledPattern(const CompiledPattern&) = delete;
    CompiledPattern& operator=(const CompiledPattern&) = delete;
    ~CompiledPattern() {
        pcre2_match_data_free(matchData_);
        pcre2_code_free(code_);
    }

    bool valid() const { return code_ != nullptr && matchData_ != nullptr; }

    // Perl-style global scan, as in pcre2demo: after an empty match, retry at the same position anchored
    // and not empty; when that fails, move on one byte (the newline convention is LF, so never two).
    int scan(std::string_view text, TextArray& results) const {
        results.clear();
        if (!valid()) {
            return 0;
        }
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        PCRE2_SIZE start = 0;
        std::uint32_t options = 0;
        for (;;) {
            const int rc = pcre2_match(code_, subject, text.size(), start, options, matchData_, nullptr);
            if (rc == PCRE2_ERROR_NOMATCH && options != 0) {
                if (start >= text.size()) {
                    break;
                }
                ++start;
                options = 0;
                continue;
            }
            if (rc < 0) {
                break;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_);
            results.emplace_back(text.substr(ovector[0], ovector[1] - ovector[0]));
            options = ovector[0] == ovector[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
            start = ovector[1];
        }
        return static_cast<int>(results.size());
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* matchData_ = nullptr;
};

inline int regexTextsBetween(std::string_view text, std::string_view left, std::string_view right,
                             TextArray& results, bool jit = false) {
    return CompiledPattern(betweenPattern(left, right), jit).scan(text, results);
}

}  // namespace velmora::text::reference
