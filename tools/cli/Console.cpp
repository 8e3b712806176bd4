/*
 * Moves bytes and text between the commands and the three streams, converting at the edge: GBK
 * becomes the locale's encoding on the way out, and arguments and standard input become GBK on the
 * way in. Bad input text is reported and yields nullopt, while text that GBK cannot hold only
 * draws a warning. The name given to setCommand appears in failures and warnings, but usage errors
 * take theirs from the spec. Writes to stdout report nothing themselves; a caller learns of a
 * failure through outputOk.
 */
#include "Console.h"

#include <array>

#include "ExitCode.h"
#include "Usage.h"
#include "text/CodePage.h"

namespace velmora::cli {

Console::Console(LocaleCodec codec, std::FILE* in, std::FILE* out, std::FILE* err)
    : codec_(std::move(codec)), in_(in), out_(out), err_(err) {
}

void Console::write(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out_);
}

void Console::writeText(const Text& gbk) {
    write(codec_.fromGbk(gbk));
}

void Console::writeUtf8(std::string_view utf8) {
    // A UTF-8 locale gets the bytes unchanged. Any other goes by way of GBK, the form the codec
    // converts from.
    write(codec_.kind() == LocaleCodec::Kind::utf8 ? std::string(utf8)
                                                   : codec_.fromGbk(text::utf8ToGbk(Text(utf8))));
}

void Console::note(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fputc('\n', err_);
    std::fflush(err_);
}

void Console::noteText(const Text& gbk) {
    note(codec_.fromGbk(gbk));
}

int Console::fail(std::string_view message) {
    return fail(message, kExitFailure);
}

int Console::fail(std::string_view message, int exitCode) {
    std::string line(kProgramName);
    if (!command_.empty()) {
        line += " " + command_;
    }
    note(line + ": " + std::string(message));
    return exitCode;
}

int Console::usageError(const CommandSpec& spec, std::string_view message) {
    note(std::string(kProgramName) + " " + std::string(spec.name) + ": " + std::string(message));
    note(usageLine(spec));
    note("Run '" + std::string(kProgramName) + " " + std::string(spec.name) + " --help' for more.");
    return kExitUsage;
}

void Console::warnLossy(std::string_view what) {
    note(std::string(kProgramName) + " " + command_ + ": warning: " + std::string(what) +
         " has characters that GBK cannot hold; they were replaced");
}

std::optional<Text> Console::argument(const CommandSpec& spec, std::string_view what,
                                      std::string_view value) {
    LocaleCodec::Decoded decoded = codec_.toGbk(value);
    if (!decoded.error.empty()) {
        usageError(spec, std::string(what) + " " + decoded.error);
        return std::nullopt;
    }
    if (decoded.lossy) {
        warnLossy(what);
    }
    return std::move(decoded.text);
}

std::optional<std::string> Console::readInput() {
    std::string data;
    std::array<char, 65536> buffer{};
    std::size_t n = 0;
    // A short read still delivers bytes, so they are appended until fread returns 0. That happens
    // at the end of input and on an error alike, and ferror below tells them apart.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in_)) > 0) {
        data.append(buffer.data(), n);
    }
    if (std::ferror(in_) != 0) {
        fail("cannot read standard input");
        return std::nullopt;
    }
    return data;
}

std::optional<Text> Console::readInputText() {
    std::optional<std::string> data = readInput();
    if (!data) {
        return std::nullopt;
    }
    LocaleCodec::Decoded decoded = codec_.toGbk(*data);
    if (!decoded.error.empty()) {
        fail("standard input " + decoded.error);
        return std::nullopt;
    }
    if (decoded.lossy) {
        warnLossy("standard input");
    }
    return std::move(decoded.text);
}

bool Console::outputOk() {
    // The flush brings out errors still hidden in the buffer, and ferror catches those from
    // earlier writes.
    return std::fflush(out_) == 0 && std::ferror(out_) == 0;
}

}  // namespace velmora::cli
