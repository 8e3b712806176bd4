/*
 * Compares errorText() with a table that spells the texts in UTF-8 and converts them to GBK, so
 * the table stays readable while the comparison is made on GBK bytes. A second test runs a literal
 * checker over the header and expects as many entries as the table has rows.
 */
#include "http/ErrorTexts.h"

#include <string>

#include <gtest/gtest.h>

#include "http/RequestError.h"
#include "text/CodePage.h"
#include "text/LiteralHeader.h"

namespace velmora::http {
namespace {

// A u8 literal consists of char8_t, which does not convert to char, so the same bytes are viewed
// through a cast.
Text utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

struct ErrorCase {
    RequestError error;
    std::u8string_view text;
};

const ErrorCase kErrors[] = {
    {RequestError::platform, u8"700 当前系统不支持WinHttp服务!"},
    {RequestError::address, u8"701 解析URL地址失败!"},
    {RequestError::session, u8"702 创建WinHttp会话失败!"},
    {RequestError::connection, u8"703 创建WinHttp连接失败!"},
    {RequestError::request, u8"704 创建WinHttp请求失败!"},
    {RequestError::timeouts, u8"705 设置超时时间失败!"},
    {RequestError::credentials, u8"707 设置代理凭证失败!"},
    {RequestError::cookieOption, u8"708 禁止自动设置Cookies失败!"},
    {RequestError::redirectOption, u8"709 重定向设置失败!"},
    {RequestError::headers, u8"710 设置协议头失败!"},
    {RequestError::send, u8"711 发送请求失败!"},
    {RequestError::receive, u8"712 服务器未响应!"},
    {RequestError::read, u8"713 读取数据失败!"},
};

// Each error's text is the GBK form of its words and starts with the error's own number.
TEST(ErrorTexts, EachErrorHasItsNumberedGbkText) {
    for (const ErrorCase& c : kErrors) {
        const std::string number = std::to_string(static_cast<int>(c.error));
        SCOPED_TRACE(number);
        EXPECT_EQ(Text(errorText(c.error)), text::utf8ToGbk(utf8(c.text)));
        // The space matters: without it, 700 would also accept a text starting with 7001.
        EXPECT_TRUE(errorText(c.error).starts_with(number + " "));
    }
    EXPECT_EQ(errorText(RequestError::none), "");
}

TEST(ErrorTexts, EveryEntryInTheHeaderMatchesItsComment) {
    // The result must equal the table's row count, 13 here, so header and table have to change
    // together.
    EXPECT_EQ(testing_support::expectLiteralsMatchTheirComments("src/http/ErrorTexts.h"),
              static_cast<int>(std::size(kErrors)));
}

}  // namespace
}  // namespace velmora::http
