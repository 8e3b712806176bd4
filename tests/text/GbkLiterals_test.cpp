#include "text/GbkLiterals.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "text/CodePage.h"

namespace velmora::text {
namespace {

Text utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

struct Literal {
    const char* name;
    std::string_view gbk;
    std::u8string_view utf8;
};

const Literal kLiterals[] = {
    {"kQuotePlaceholder", gbk::kQuotePlaceholder, u8"#引号"},
    {"kViewingSource", gbk::kViewingSource, u8"观看来源"},
    {"kSiteOrderLabel", gbk::kSiteOrderLabel, u8"站点排序："},
    {"kRelatedVideos", gbk::kRelatedVideos, u8"相关视频"},
    {"kPagination", gbk::kPagination, u8"分页"},
    {"kError700", gbk::kError700, u8"700 当前系统不支持WinHttp服务!"},
    {"kError701", gbk::kError701, u8"701 解析URL地址失败!"},
    {"kError702", gbk::kError702, u8"702 创建WinHttp会话失败!"},
    {"kError703", gbk::kError703, u8"703 创建WinHttp连接失败!"},
    {"kError704", gbk::kError704, u8"704 创建WinHttp请求失败!"},
    {"kError705", gbk::kError705, u8"705 设置超时时间失败!"},
    {"kError707", gbk::kError707, u8"707 设置代理凭证失败!"},
    {"kError708", gbk::kError708, u8"708 禁止自动设置Cookies失败!"},
    {"kError709", gbk::kError709, u8"709 重定向设置失败!"},
    {"kError710", gbk::kError710, u8"710 设置协议头失败!"},
    {"kError711", gbk::kError711, u8"711 发送请求失败!"},
    {"kError712", gbk::kError712, u8"712 服务器未响应!"},
    {"kError713", gbk::kError713, u8"713 读取数据失败!"},
};

TEST(GbkLiterals, EqualTheGbkFormOfTheirText) {
    for (const Literal& literal : kLiterals) {
        SCOPED_TRACE(literal.name);
        EXPECT_EQ(Text(literal.gbk), utf8ToGbk(utf8(literal.utf8)));
    }
}

// The bytes of a run of adjacent C string literals: the escapes the header uses (\xHH..., \", \\).
Text unescape(std::string_view source) {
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

// Entries added after the table above are held to the UTF-8 text in their comment.
TEST(GbkLiterals, EveryEntryInTheHeaderMatchesItsComment) {
    const auto header = std::filesystem::path(__FILE__).parent_path() / "../../src/text/GbkLiterals.h";
    std::ifstream in(header);
    ASSERT_TRUE(in) << header;
    const std::regex entry(R"re(inline constexpr std::string_view (\w+) = (".*");\s*//\s*(.+?)\s*$)re");
    int entries = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, entry)) {
            continue;
        }
        ++entries;
        SCOPED_TRACE(m[1].str());
        EXPECT_EQ(unescape(m[2].str()), utf8ToGbk(m[3].str()));
    }
    EXPECT_GE(entries, static_cast<int>(std::size(kLiterals)));
}

}  // namespace
}  // namespace velmora::text
