#pragma once

// Holds a header's GBK literals to their comments: every line of the form
//   inline constexpr std::string_view kName = "\xHH...";  // UTF-8 text
// must spell the GBK form of the text in its comment, so that an entry added later cannot drift.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "text/CodePage.h"

namespace velmora::testing_support {

// The bytes of a run of adjacent C string literals: the escapes the headers use (\xHH..., \", \\).
inline Text unescapeLiterals(std::string_view source) {
    Text bytes;
    bool inString = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '"') {
            inString = false;
        } else if (c == '\\' && i + 1 < source.size() && source[i + 1] == 'x') {
            // Like the compiler, \x takes every hex digit that follows.
            std::size_t end = i + 2;
            while (end < source.size() && std::isxdigit(static_cast<unsigned char>(source[end]))) {
                ++end;
            }
            bytes.push_back(
                static_cast<char>(std::stoi(std::string(source.substr(i + 2, end - i - 2)), nullptr, 16)));
            i = end - 1;
        } else if (c == '\\' && i + 1 < source.size()) {
            bytes.push_back(source[++i]);
        } else {
            bytes.push_back(c);
        }
    }
    return bytes;
}

// Checks every entry of the header at path, relative to the source tree's root; returns how many it
// read.
inline int expectLiteralsMatchTheirComments(const char* header) {
    std::ifstream in(std::filesystem::path(VELMORA_SOURCE_ROOT) / header);
    EXPECT_TRUE(in) << header;
    const std::regex entry(R"re(inline constexpr std::string_view (\w+) = (".*");\s*//\s*(.+?)\s*$)re");
    int entries = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) {
            continue;
        }
        ++entries;
        SCOPED_TRACE(m[1].str());
        EXPECT_EQ(unescapeLiterals(m[2].str()), text::utf8ToGbk(m[3].str()));
    }
    return entries;
}

}  // namespace velmora::testing_support
