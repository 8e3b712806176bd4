// Line breaks in the text a caller hands to webRequest, in every combination of CR and LF: a cookie
// text never adds or folds a request header, and a header text adds lines only at its CR LF
// separators. Checked on the wire, in the request head a loopback server received.

#include <gtest/gtest.h>

#include "base/AsciiText.h"
#include "http/LoopbackSupport.h"
#include "http/TestNames.h"
#include "http/WebRequest.h"

namespace velmora::hostile {
namespace {

const char* const kBreaks[] = {"\r",       "\n",     "\r\n",   "\n\r",     "\r\r",   "\n\n",
                               "\r\n\r\n", "\r\r\n", "\n\r\n", "\r\n ",    "\r\n\t", " \r\n",
                               "\r \n",    "\n ",    "\r\t",   "\n\r\n\r", "\r\n\r"};

std::vector<std::string> headLines(const std::string& head) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= head.size();) {
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        lines.push_back(head.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// What every head must look like: lines that end only in CR LF, none folded onto the one before.
void expectCleanHead(const std::string& head) {
    for (const std::string& line : headLines(head)) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line break: " << head;
        EXPECT_FALSE(!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            << "a folded line: " << head;
    }
}

int linesNamed(const std::string& head, std::string_view name) {
    int count = 0;
    for (const std::string& line : headLines(head)) {
        count += base::startsWithIgnoreCase(line, name) ? 1 : 0;
    }
    return count;
}

class Wire {
public:
    Wire()
        : server_([this](const loopback::Request& request, loopback::Connection& connection) {
              recorder_.add(request);
              connection.respond({.status = 200, .reason = "OK", .headers = {}, .body = "ok"});
          }) {}

    // The head the server received for one request.
    std::string head(http::WebRequest request) {
        request.address = server_.baseUrl() + "/";
        http::webRequest(request);
        const auto requests = recorder_.all();
        return requests.empty() ? std::string() : requests.back().head;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

private:
    http::testing_support::Recorder recorder_;
    loopback::LoopbackServer server_;  // last: stopped before what its handler uses
};

class LineBreak : public ::testing::TestWithParam<const char*> {};

TEST_P(LineBreak, InCookieTextAddsAndFoldsNoHeader) {
    Wire wire;
    Text cookies = "a=1" + Text(GetParam()) + "Injected: yes";
    const std::string head = wire.head({.cookies = &cookies});
    ASSERT_FALSE(head.empty());
    expectCleanHead(head);
    EXPECT_EQ(linesNamed(head, "Injected:"), 0) << head;
    EXPECT_EQ(linesNamed(head, "Cookie:"), 1) << head;

    Text hostCookie = "a=1" + Text(GetParam()) + "Host: evil.test";
    const std::string second = wire.head({.cookies = &hostCookie});
    expectCleanHead(second);
    EXPECT_EQ(linesNamed(second, "Host:"), 1) << second;
    EXPECT_NE(second.find("\r\nHost: " + wire.host() + "\r\n"), std::string::npos) << second;
}

TEST_P(LineBreak, InHeaderTextSeparatesOnlyAtCrLf) {
    Wire wire;
    const Text separator = GetParam();
    const std::string head = wire.head({.headers = "X-A: 1" + separator + "Injected: yes"});
    if (head.empty()) {
        return;  // refused as a whole (a line without a name): nothing went out
    }
    expectCleanHead(head);
    EXPECT_EQ(linesNamed(head, "Injected:"), separator.find("\r\n") != Text::npos ? 1 : 0) << head;
    EXPECT_EQ(linesNamed(head, "Host:"), 1) << head;
}

INSTANTIATE_TEST_SUITE_P(Combinations, LineBreak, ::testing::ValuesIn(kBreaks), [](const auto& info) {
    std::string name;
    for (const char* c = info.param; *c != '\0'; ++c) {
        name += *c == '\r' ? "CR" : *c == '\n' ? "LF" : *c == ' ' ? "SP" : "HT";
    }
    return name;
});

}  // namespace
}  // namespace velmora::hostile
