/*
 * Reports a failed condition on stderr, with its detail made printable, and ends the process.
 */
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::fuzz {

void check(bool ok, std::string_view what, std::string_view detail) {
    if (ok) {
        return;
    }
    std::fprintf(stderr, "INVARIANT BROKEN: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) {
        // The cut to 2000 bytes comes before escaping, so the printed text can reach 8000
        // characters.
        const std::string shown = escaped(detail.substr(0, 2000));
        std::fprintf(stderr, "  %s\n", shown.c_str());
    }
    std::abort();
}

std::string escaped(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A backslash is escaped too, as \x5c, so literal input text cannot pass for an escaped
        // byte.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0x0F]);
        }
    }
    return out;
}

}  // namespace velmora::fuzz
