#pragma once

// The numbered failure texts of webRequest as GBK bytes. The source stays ASCII so that the bytes do not
// depend on the editor; a test checks each one against the GBK form of its UTF-8 text (the comment
// beside it). Only RequestError.cpp and that test read them: callers get them through errorText.

#include <string_view>

namespace velmora::http::gbk {

// One line an entry, which the test reads.
// clang-format off
inline constexpr std::string_view kError700 = "700 \xB5\xB1\xC7\xB0\xCF\xB5\xCD\xB3\xB2\xBB\xD6\xA7\xB3\xD6WinHttp\xB7\xFE\xCE\xF1!";  // 700 当前系统不支持WinHttp服务!
inline constexpr std::string_view kError701 = "701 \xBD\xE2\xCE\xF6URL\xB5\xD8\xD6\xB7\xCA\xA7\xB0\xDC!";  // 701 解析URL地址失败!
inline constexpr std::string_view kError702 = "702 \xB4\xB4\xBD\xA8WinHttp\xBB\xE1\xBB\xB0\xCA\xA7\xB0\xDC!";  // 702 创建WinHttp会话失败!
inline constexpr std::string_view kError703 = "703 \xB4\xB4\xBD\xA8WinHttp\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC!";  // 703 创建WinHttp连接失败!
inline constexpr std::string_view kError704 = "704 \xB4\xB4\xBD\xA8WinHttp\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!";  // 704 创建WinHttp请求失败!
inline constexpr std::string_view kError705 = "705 \xC9\xE8\xD6\xC3\xB3\xAC\xCA\xB1\xCA\xB1\xBC\xE4\xCA\xA7\xB0\xDC!";  // 705 设置超时时间失败!
inline constexpr std::string_view kError707 = "707 \xC9\xE8\xD6\xC3\xB4\xFA\xC0\xED\xC6\xBE\xD6\xA4\xCA\xA7\xB0\xDC!";  // 707 设置代理凭证失败!
inline constexpr std::string_view kError708 = "708 \xBD\xFB\xD6\xB9\xD7\xD4\xB6\xAF\xC9\xE8\xD6\xC3" "Cookies\xCA\xA7\xB0\xDC!";  // 708 禁止自动设置Cookies失败!
inline constexpr std::string_view kError709 = "709 \xD6\xD8\xB6\xA8\xCF\xF2\xC9\xE8\xD6\xC3\xCA\xA7\xB0\xDC!";  // 709 重定向设置失败!
inline constexpr std::string_view kError710 = "710 \xC9\xE8\xD6\xC3\xD0\xAD\xD2\xE9\xCD\xB7\xCA\xA7\xB0\xDC!";  // 710 设置协议头失败!
inline constexpr std::string_view kError711 = "711 \xB7\xA2\xCB\xCD\xC7\xEB\xC7\xF3\xCA\xA7\xB0\xDC!";  // 711 发送请求失败!
inline constexpr std::string_view kError712 = "712 \xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCF\xEC\xD3\xA6!";  // 712 服务器未响应!
inline constexpr std::string_view kError713 = "713 \xB6\xC1\xC8\xA1\xCA\xFD\xBE\xDD\xCA\xA7\xB0\xDC!";  // 713 读取数据失败!
}  // namespace velmora::http::gbk
