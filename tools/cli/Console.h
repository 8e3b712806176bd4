#pragma once

// The program's three streams and the locale edge. Commands print through it so that every text the
// core hands back is converted the same way, and every message has the same form.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "CommandSpec.h"
#include "LocaleCodec.h"
#include "text/Text.h"

namespace velmora::cli {

class Console {
public:
    Console(LocaleCodec codec, std::FILE* in, std::FILE* out, std::FILE* err);

    const LocaleCodec& codec() const { return codec_; }

    // Names the command in messages ("velmora-cli fetch: ...").
    void setCommand(std::string_view name) { command_ = name; }

    // stdout: bytes as they are, or a GBK text in the locale's encoding.
    void write(std::string_view bytes);
    void writeText(const Text& gbk);
    // stdout: our own UTF-8 text (help), in the locale's encoding.
    void writeUtf8(std::string_view utf8);
    // stderr, one line: a note in the locale's encoding (already converted) or a GBK text.
    void note(std::string_view line);
    void noteText(const Text& gbk);
    // A GBK text from outside (a page, a server, the library) in the locale's encoding, safe to print
    // on a terminal: control characters and zero bytes escaped, a backslash doubled.
    std::string shown(const Text& gbk) const;

    // "velmora-cli CMD: message" on stderr; returns kExitFailure, or the given exit code.
    int fail(std::string_view message);
    int fail(std::string_view message, int exitCode);
    // The message and the usage line on stderr; returns kExitUsage.
    int usageError(const CommandSpec& spec, std::string_view message);

    // An argument converted to GBK. On bad text it reports a usage error and returns nullopt; on text that
    // GBK cannot hold exactly it warns and goes on.
    std::optional<Text> argument(const CommandSpec& spec, std::string_view what, std::string_view value);
    // All of stdin as bytes; nullopt (after reporting) when it cannot be read.
    std::optional<std::string> readInput();
    // All of stdin as GBK text; nullopt after reporting a failure.
    std::optional<Text> readInputText();

    // False once a write to stdout failed (a full disk, a closed pipe with SIGPIPE ignored).
    bool outputOk();

private:
    void warnLossy(std::string_view what);

    LocaleCodec codec_;
    std::FILE* in_;
    std::FILE* out_;
    std::FILE* err_;
    std::string command_;
};

}  // namespace velmora::cli
