// fetch: one webRequest with every parameter reachable from the command line.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "WholeNumber.h"
#include "base/AsciiText.h"
#include "http/WebRequest.h"

namespace velmora::cli {

namespace {

// The position in the table is the method number given to the request: get 0, post 1, head 2, put
// 3. Reordering the names would change which method is sent. Case does not matter, so "POST" also
// gives 1.
std::optional<std::int32_t> methodNumber(std::string_view name) {
    constexpr std::array<std::string_view, 4> kMethods = {"get", "post", "head", "put"};
    for (std::size_t i = 0; i < kMethods.size(); ++i) {
        if (base::equalsIgnoreCase(name, kMethods[i])) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// "Name: value" with a token for a name. Each --header is one line; the lines are joined with CR LF
// here, so a line must not carry line breaks of its own.
std::string headerLineProblem(std::string_view line) {
    const std::size_t colon = line.find(':');
    // A colon in first place would mean an empty name, so it is refused like a missing one.
    if (colon == std::string_view::npos || colon == 0) {
        return "--header needs a line of the form 'Name: value', not '" + std::string(line) + "'";
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test for control
        // characters, so text outside ASCII could not be used in a header value.
        const auto c = static_cast<unsigned char>(line[i]);
        // A tab or space is refused only before the colon: "X Y: 1" fails at its second character,
        // while "X: a b" passes. CR and LF fall below 0x20, which keeps each line to a single
        // header.
        if ((c < 0x20 && c != '\t') || c == 0x7F || (i < colon && (c == ' ' || c == '\t'))) {
            return "--header line '" + std::string(line) +
                   "' holds a control character or a space in its name";
        }
    }
    return {};
}

bool writeFile(const std::string& path, std::string_view bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot open " + path + ": " + std::generic_category().message(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose may change errno, so the value left by the write is saved first. The message below
    // uses the saved one if the write failed and the current one if only the close did.
    const int savedErrno = errno;
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here after a
    // write that seemed to succeed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::generic_category().message(written ? errno : savedErrno);
        return false;
    }
    return true;
}

int runFetch(const CommandSpec& spec, const ParsedArguments& args, Console& console) {
    http::WebRequest request;
    std::optional<Text> address = console.argument(spec, "URL", args.operands.front());
    if (!address) {
        return kExitUsage;
    }
    request.address = std::move(*address);

    if (args.has("method")) {
        const std::optional<std::int32_t> method = methodNumber(args.value("method"));
        if (!method) {
            return console.usageError(
                spec, "--method must be get, post, head or put, not '" + args.value("method") + "'");
        }
        request.method = *method;
    }
    if (args.has("timeout")) {
        const std::optional<int> seconds = parseWholeNumber(args.value("timeout"), 0, 86400);
        if (!seconds) {
            return console.usageError(spec,
                                      "--timeout needs whole seconds from 0 to 86400 (0 means 30), not '" +
                                          args.value("timeout") + "'");
        }
        request.timeoutSeconds = *seconds;
    }
    if (args.has("max-time")) {
        const std::optional<int> seconds = parseWholeNumber(args.value("max-time"), 0, 86400);
        if (!seconds) {
            return console.usageError(
                spec, "--max-time needs whole seconds from 0 to 86400 (0 means no limit), not '" +
                          args.value("max-time") + "'");
        }
        request.maxTime = std::chrono::seconds(*seconds);
    }
    // Credentials count only in pairs; one half alone is a mistake the request would silently ignore.
    for (const auto& [user, password] :
         {std::pair{"user", "password"}, std::pair{"proxy-user", "proxy-password"}}) {
        if (args.has(user) != args.has(password)) {
            return console.usageError(
                spec, "--" + std::string(user) + " and --" + std::string(password) + " go together");
        }
    }
    if (args.has("proxy-user") && !args.has("proxy")) {
        return console.usageError(spec, "--proxy-user needs --proxy");
    }

    std::string headerLines;
    for (const std::string& line : args.values("header")) {
        if (const std::string problem = headerLineProblem(line); !problem.empty()) {
            return console.usageError(spec, problem);
        }
        headerLines += (headerLines.empty() ? "" : "\r\n") + line;
    }
    struct TextOption {
        const char* option;
        Text* field;
    };
    const std::array<TextOption, 6> texts = {{{"body", &request.body},
                                              {"user", &request.userName},
                                              {"password", &request.password},
                                              {"proxy", &request.proxy},
                                              {"proxy-user", &request.proxyUserName},
                                              {"proxy-password", &request.proxyPassword}}};
    for (const auto& text : texts) {
        if (args.has(text.option)) {
            std::optional<Text> value =
                console.argument(spec, std::string("--") + text.option, args.value(text.option));
            if (!value) {
                return kExitUsage;
            }
            *text.field = std::move(*value);
        }
    }
    std::optional<Text> headers = console.argument(spec, "--header", headerLines);
    if (!headers) {
        return kExitUsage;
    }
    request.headers = std::move(*headers);
    request.noRedirect = args.has("no-redirect");

    // Passing a cookie text at all changes the request (automatic cookies stay on), so it is passed only
    // when the user gave one, as the program's own callers do.
    Text cookies;
    if (args.has("cookies")) {
        std::optional<Text> value = console.argument(spec, "--cookies", args.value("cookies"));
        if (!value) {
            return kExitUsage;
        }
        cookies = std::move(*value);
        request.cookies = &cookies;
    }
    Text receivedCookies;
    Text responseHeaders;
    Text location;
    Text message;
    ByteBuffer responseBytes;
    http::RequestError error{};
    bool bodyCut = false;
    request.receivedCookies = &receivedCookies;
    request.responseHeaders = &responseHeaders;
    request.location = &location;
    request.message = &message;
    request.responseBytes = &responseBytes;
    request.error = &error;
    request.bodyCut = &bodyCut;

    const Text body = http::webRequest(request);

    if (error != http::RequestError::none) {
        return console.fail(console.codec().fromGbk(message));
    }
    // The status line's reason is the server's word.
    console.note(console.shown(message));
    if (args.has("headers")) {
        console.noteText(responseHeaders);
    }
    if (args.has("location")) {
        console.note("location: " + console.shown(location));
    }
    if (args.has("cookies-out")) {
        console.note("cookies: " + console.shown(request.cookies != nullptr ? cookies : receivedCookies));
    }
    const std::string output = args.has("raw") ? std::string(responseBytes.begin(), responseBytes.end())
                                               : console.codec().fromGbk(body);
    if (args.has("output")) {
        std::string error;
        if (!writeFile(args.value("output"), output, error)) {
            return console.fail(error);
        }
    } else {
        console.write(output);
    }
    // As curl does: what arrived is written, and the exit status says it is not the whole body.
    if (bodyCut) {
        return console.fail(console.codec().fromGbk(Text(http::errorText(http::RequestError::read))) +
                                " (the body was cut off after " + std::to_string(responseBytes.size()) +
                                " bytes)",
                            kExitCut);
    }
    return kExitSuccess;
}

}  // namespace

// The parser applies this table before runFetch starts. Only "header" is marked repeatable, so
// giving another option twice is a usage error. An empty value name makes a flag, which runFetch
// tests only for presence.
Command fetchCommand() {
    return {
        {
            .name = "fetch",
            .operands = "URL",
            .minOperands = 1,
            .maxOperands = 1,
            .summary = "make one web request and print the page",
            .description =
                "Makes one web request the way the program's page workers do (default headers, the page's\n"
                "declared charset decoded) and prints the page to stdout. The status (\"200 OK\") or the\n"
                "numbered error text, and whatever --headers, --location and --cookies-out ask for, go to\n"
                "stderr. A failed request (7xx) exits 1; any HTTP status counts as an answer. A body over\n"
                "32 MiB fails with 713, unread. A body that breaks off in transfer (--max-time passing, a\n"
                "--timeout of silence, a reset) is written as far as it came, and the command exits 3 with\n"
                "713 on stderr.",
            .options =
                {
                    {"method", "METHOD", "get, post, head or put (default get)"},
                    {"body", "TEXT", "request body, sent as GBK"},
                    {"header", "LINE", "extra request header 'Name: value'", true},
                    {"cookies", "TEXT", "cookies to send; also keeps automatic cookie handling on"},
                    {"no-redirect", "", "return a redirect answer instead of following it"},
                    {"proxy", "HOST:PORT", "HTTP proxy"},
                    {"user", "NAME", "Basic authentication user (with --password)"},
                    {"password", "TEXT", "Basic authentication password"},
                    {"proxy-user", "NAME", "proxy Basic authentication user (with --proxy-password)"},
                    {"proxy-password", "TEXT", "proxy Basic authentication password"},
                    {"timeout", "SECONDS", "time-out for each step (default and 0: 30)"},
                    {"max-time", "SECONDS",
                     "give up the whole request after this long (default 60, 0: no limit)"},
                    {"headers", "", "print the raw response headers"},
                    {"location", "", "print the Location the response gave"},
                    {"cookies-out", "", "print the merged cookies (with --cookies) or those received"},
                    {"output", "FILE", "write the page to FILE instead of stdout"},
                    {"raw", "", "write the body exactly as received instead of as text"},
                },
        },
        runFetch,
    };
}

}  // namespace velmora::cli
