// decode: the response decoding of webRequest on bytes from stdin.

#include <optional>
#include <string>

#include "Command.h"
#include "Console.h"
#include "ExitCode.h"
#include "http/DecodeResponse.h"
#include "http/RegexMatcher.h"

namespace velmora::cli {

namespace {

int runDecode(const CommandSpec& /*spec*/, const ParsedArguments& /*args*/, Console& console) {
    // Raw bytes, not locale text: this is a response body as it came off the wire.
    const std::optional<std::string> input = console.readInput();
    if (!input) {
        return kExitFailure;
    }
    const ByteBuffer body(input->begin(), input->end());
    http::RegexMatcher matcher;
    const Text text = http::decodeResponseText(body, matcher);
    const Text charset = matcher.subMatchText(1, 1);
    console.note("charset: " +
                 (charset.empty() ? std::string("(none declared)") : console.codec().fromGbk(charset)));
    console.writeText(text);
    return kExitSuccess;
}

}  // namespace

Command decodeCommand() {
    return {
        {
            .name = "decode",
            .operands = "",
            .minOperands = 0,
            .maxOperands = 0,
            .summary = "decode a response body from stdin as the web request does",
            .description =
                "Reads a response body's raw bytes from standard input and decodes it the way every web\n"
                "request does: GBK, unless a meta element in the first 1024 bytes declares another charset,\n"
                "which is then decoded. Prints the text, and on stderr the declared charset.",
            .options = {},
        },
        runDecode,
    };
}

}  // namespace velmora::cli
