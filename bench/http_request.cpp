// webRequest of a 200 KiB page from a loopback server, beside the same page fetched with a bare libcurl
// easy handle and with the curl program, and decodeResponseText of 1 MiB UTF-8 pages, dense with Chinese
// and mostly markup; and mergeCookies of a response that sets many cookies into a cookie text that
// holds as many.
//
// Every fetch opens a fresh connection, as webRequest does (it keeps nothing between calls), so the
// bare libcurl fetch uses a fresh easy handle each time too. Real time is measured: the server runs on
// other threads.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "http/CookieMerge.h"
#include "http/DecodeResponse.h"
#include "http/WebRequest.h"
#include "loopback/LoopbackServer.h"

namespace {

using velmora::ByteBuffer;
using velmora::Text;

constexpr std::size_t kPageBytes = 200 * 1024;
constexpr std::size_t kDecodeBytes = 1024 * 1024;

// A page shaped like a portal page: a head declaring its charset, then rows of markup with text.
std::string makePage(std::string_view charset, std::string_view chinese, std::size_t size) {
    std::string page =
        "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=" +
        std::string(charset) + "\"><title>list</title></head><body>\r\n";
    for (int row = 0; page.size() < size; ++row) {
        page += "<li><a href=\"/v/" + std::to_string(row) + ".html\" title=\"";
        page += chinese;
        page += "\">";
        page += chinese;
        page += std::to_string(row) + "</a></li>\r\n";
    }
    page.resize(size);
    return page;
}

const std::string& gbkPage() {
    static const std::string page = makePage("gbk", "\xD6\xD0\xCE\xC4\xB5\xE7\xCA\xD3\xBE\xE7", kPageBytes);
    return page;
}

const std::string& utf8Page(std::size_t size) {
    static const std::string page =
        makePage("utf-8", "\xE4\xB8\xAD\xE6\x96\x87\xE7\x94\xB5\xE8\xA7\x86\xE5\x89\xA7", kDecodeBytes);
    static const std::string small = page.substr(0, kPageBytes);
    return size == kPageBytes ? small : page;
}

constexpr std::string_view kChineseGbk = "\xD6\xD0\xCE\xC4\xB5\xE7\xCA\xD3\xBE\xE7";  // 中文电视剧
constexpr std::string_view kChineseUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";                 // 中文

// Checked once before timing, since a failed or undecoded result would be timed like a good one: the
// text holds the GBK form of the page's Chinese and nothing of its UTF-8 form.
bool decodedToGbk(const Text& text, std::string_view gbk) {
    return text.find(gbk) != Text::npos && text.find(kChineseUtf8) == Text::npos &&
           text.find("\xE7\xAC\xAC") == Text::npos;  // 第 in UTF-8
}

velmora::loopback::LoopbackServer& server() {
    static velmora::loopback::LoopbackServer instance(
        [](const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
            const std::string& body = request.path == "/utf8" ? utf8Page(kPageBytes) : gbkPage();
            connection.respond(
                {.status = 200, .reason = "OK", .headers = {{"Content-Type", "text/html"}}, .body = body});
        });
    return instance;
}

void WebRequestGbkPage(benchmark::State& state) {
    const Text address = server().baseUrl() + "/gbk";
    if (velmora::http::webRequest({.address = address}) != gbkPage()) {
        state.SkipWithError("the page did not come back as sent");
    }
    for (auto _ : state) {
        Text text = velmora::http::webRequest({.address = address});
        if (text.size() != kPageBytes) {
            state.SkipWithError("short page");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(WebRequestGbkPage)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same request with the page declared UTF-8, so that the answer is decoded to GBK as well.
void WebRequestUtf8Page(benchmark::State& state) {
    const Text address = server().baseUrl() + "/utf8";
    if (!decodedToGbk(velmora::http::webRequest({.address = address}), kChineseGbk)) {
        state.SkipWithError("the page was not decoded to GBK");
    }
    for (auto _ : state) {
        Text text = velmora::http::webRequest({.address = address});
        if (text.empty()) {
            state.SkipWithError("no page");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(WebRequestUtf8Page)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The reference: the least a libcurl program does to fetch the page.
void BareCurlEasyFetch(benchmark::State& state) {
    const std::string address = server().baseUrl() + "/gbk";
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        std::string body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (result != CURLE_OK || body.size() != kPageBytes) {
            state.SkipWithError("bare fetch failed");
            break;
        }
        benchmark::DoNotOptimize(body);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(BareCurlEasyFetch)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The curl program, process start included.
void CurlCommandLine(benchmark::State& state) {
    const std::string command =
        "curl -s --noproxy '*' -o /dev/null -w '%{size_download}' " + server().baseUrl() + "/gbk";
    for (auto _ : state) {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
        char size[32] = {};
        if (!pipe || std::fgets(size, sizeof size, pipe.get()) == nullptr || std::stoul(size) != kPageBytes) {
            state.SkipWithError("curl program failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageBytes));
}
BENCHMARK(CurlCommandLine)->UseRealTime()->Unit(benchmark::kMicrosecond);

void DecodeUtf8Page(benchmark::State& state) {
    const std::string& page = utf8Page(kDecodeBytes);
    const ByteBuffer body(page.begin(), page.end());
    velmora::http::RegexMatcher matcher;
    if (!decodedToGbk(velmora::http::decodeResponseText(body, matcher), kChineseGbk)) {
        state.SkipWithError("the page was not decoded to GBK");
    }
    for (auto _ : state) {
        Text text = velmora::http::decodeResponseText(body, matcher);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(DecodeUtf8Page)->Unit(benchmark::kMicrosecond);

// A page shaped like the portal's title pages: long markup around short Chinese labels, about 5 % of
// its bytes outside ASCII.
void DecodeUtf8MarkupPage(benchmark::State& state) {
    std::string page =
        "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=utf-8\"></head><body>\r\n";
    for (int row = 1; page.size() < kDecodeBytes; ++row) {
        const std::string n = std::to_string(row);
        page += "<li class=\"item g-clear\"><a class=\"js-tongjic\" href=\"/play/" + n +
                ".html\" data-index=\"" + n + "\" target=\"_blank\"><span class=\"s1\">\xE7\xAC\xAC" + n +
                "\xE9\x9B\x86</span></a></li>\r\n";  // 第n集
    }
    page.resize(kDecodeBytes);
    const ByteBuffer body(page.begin(), page.end());
    velmora::http::RegexMatcher matcher;
    if (!decodedToGbk(velmora::http::decodeResponseText(body, matcher),
                      "\xB5\xDA"
                      "1\xBC\xAF")) {  // 第1集
        state.SkipWithError("the page was not decoded to GBK");
    }
    for (auto _ : state) {
        Text text = velmora::http::decodeResponseText(body, matcher);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(DecodeUtf8MarkupPage)->Unit(benchmark::kMicrosecond);

// The common case: a page declared GBK is only scanned for its declaration and copied.
void DecodeGbkPage(benchmark::State& state) {
    const std::string page = makePage("gbk", "\xD6\xD0\xCE\xC4", kDecodeBytes);
    const ByteBuffer body(page.begin(), page.end());
    velmora::http::RegexMatcher matcher;
    if (velmora::http::decodeResponseText(body, matcher) != page) {
        state.SkipWithError("the GBK page was changed");
    }
    for (auto _ : state) {
        Text text = velmora::http::decodeResponseText(body, matcher);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodeBytes));
}
BENCHMARK(DecodeGbkPage)->Unit(benchmark::kMicrosecond);

// "prefix0=v0; prefix1=v1; ..." with the given number of items.
Text cookieText(const char* prefix, std::int64_t items) {
    Text text;
    for (std::int64_t i = 0; i < items; ++i) {
        text += (i > 0 ? "; " : "") + std::string(prefix) + std::to_string(i) + "=v" + std::to_string(i);
    }
    return text;
}

// Half the received names are new, half replace old ones: every name is looked up, and no item repeats.
void MergeCookies(benchmark::State& state) {
    const Text old = cookieText("c", state.range(0));
    const Text set = cookieText("c", state.range(0) / 2) + "; " + cookieText("n", state.range(0) / 2);
    for (auto _ : state) {
        Text cookies = old;
        Text received = set;
        benchmark::DoNotOptimize(velmora::http::mergeCookies(cookies, received));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MergeCookies)->Arg(20)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
