#include "Console.h"

#include <array>

#include "ExitCode.h"
#include "Usage.h"
#include "text/CodePage.h"

namespace velmora::cli {

namespace {

// ESC, BEL, CR and the like would let a page set the terminal's title, clear the screen or forge a
// line; TAB would forge a column. (No GBK text holds a C1 control: code page 936 maps none there.)
std::string escapeControls(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case 0:
                out += "\\0";
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7f) {
            constexpr std::string_view kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += byte;
        }
    }
    return out;
}

}  // namespace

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

std::string Console::shown(const Text& gbk) const {
    return escapeControls(codec_.fromGbk(gbk));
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
