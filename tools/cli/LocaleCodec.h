#pragma once

// The edge between the user's terminal and the core: the core keeps text in GBK, people and scripts use
// their locale's encoding (UTF-8 nearly everywhere). Every byte the program reads from an argument or
// stdin passes toGbk, and every text it prints passes fromGbk.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace velmora::cli {

class LocaleCodec {
public:
    enum class Kind { utf8, gbk, other };

    // The codeset of LC_CTYPE (call setlocale first). The C and POSIX locales count as UTF-8: their codeset
    // is plain ASCII, which UTF-8 contains, and a bare container or CI runner means UTF-8 in practice.
    static LocaleCodec fromEnvironment();
    explicit LocaleCodec(std::string codeset);

    const std::string& codeset() const { return codeset_; }
    Kind kind() const { return kind_; }

    struct Decoded {
        Text text;           // GBK
        std::string error;   // set when the input is not valid text in the locale; text is then empty
        bool lossy = false;  // some characters have no GBK form and became "?" or a look-alike
    };
    // Locale bytes to GBK. A zero byte counts as invalid: the core's texts end at the first zero.
    Decoded toGbk(std::string_view bytes) const;
    // GBK to locale bytes. Characters the locale lacks become "?"; a zero byte stays one.
    std::string fromGbk(const Text& text) const;

private:
    std::string codeset_;
    Kind kind_;
};

}  // namespace velmora::cli
