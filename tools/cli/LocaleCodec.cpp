#include "LocaleCodec.h"

#include <cctype>
#include <cerrno>
#include <optional>

#include <iconv.h>
#include <langinfo.h>

#include "text/CodePage.h"

namespace velmora::cli {

namespace {

std::string normalised(std::string_view codeset) {
    std::string out;
    for (char c : codeset) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Offset of the first byte that does not begin a well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF), or of the first zero byte.
std::optional<std::size_t> firstInvalidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0) {
            return i;
        }
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > s.size()) {
            return i;
        }
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) {
            return i;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return i;
            }
        }
        i += length;
    }
    return std::nullopt;
}

// Converts with iconv; nullopt when the codeset is unknown or the input is not valid in `from`.
std::optional<std::string> iconvConvert(const std::string& from, const std::string& to, std::string_view in) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's failure value
        return std::nullopt;
    }
    std::string out;
    std::string buffer(4096, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    bool ok = true;
    while (ok) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t rc = iconv(cd, inLeft > 0 ? &inPtr : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<std::size_t>(-1)) {
            if (inLeft == 0 && inPtr != nullptr) {
                inPtr = nullptr;  // one more round flushes any shift state
                continue;
            }
            break;
        }
        ok = errno == E2BIG;
    }
    iconv_close(cd);
    return ok ? std::optional<std::string>(std::move(out)) : std::nullopt;
}

}  // namespace

LocaleCodec LocaleCodec::fromEnvironment() {
    const char* codeset = nl_langinfo(CODESET);  // NOLINT(concurrency-mt-unsafe): before any thread starts
    return LocaleCodec(codeset != nullptr ? codeset : "UTF-8");
}

LocaleCodec::LocaleCodec(std::string codeset) : codeset_(std::move(codeset)) {
    const std::string name = normalised(codeset_);
    if (name == "UTF8" || name == "ANSIX341968" || name == "ASCII" || name == "USASCII" || name.empty()) {
        kind_ = Kind::utf8;
    } else if (name == "GBK" || name == "CP936") {
        kind_ = Kind::gbk;
    } else {
        kind_ = Kind::other;
    }
}

LocaleCodec::Decoded LocaleCodec::toGbk(std::string_view bytes) const {
    Decoded decoded;
    if (bytes.find('\0') != std::string_view::npos) {
        decoded.error = "holds a zero byte at offset " + std::to_string(bytes.find('\0'));
        return decoded;
    }
    std::string utf8;
    switch (kind_) {
        case Kind::gbk:
            // Our own bytes already; a GBK locale's terminal wrote them.
            decoded.text = Text(bytes);
            return decoded;
        case Kind::utf8:
            utf8 = std::string(bytes);
            break;
        case Kind::other: {
            std::optional<std::string> converted = iconvConvert(codeset_, "UTF-8", bytes);
            if (!converted) {
                decoded.error = "is not valid " + codeset_ + " text";
                return decoded;
            }
            utf8 = std::move(*converted);
            break;
        }
    }
    if (const std::optional<std::size_t> bad = firstInvalidUtf8(utf8)) {
        decoded.error = "is not valid UTF-8 text (byte offset " + std::to_string(*bad) + ")";
        return decoded;
    }
    decoded.text = text::utf8ToGbk(utf8);
    // The core's converter maps what GBK lacks to "?" or a look-alike without saying so; a round trip
    // that does not come back tells the user that the core will not see exactly what they typed.
    decoded.lossy = text::gbkToUtf8(decoded.text) != utf8;
    return decoded;
}

std::string LocaleCodec::fromGbk(const Text& text) const {
    // The core's converter ends a text at its first zero byte; a stored or scraped text may hold one,
    // and what follows it must still be shown.
    if (const std::size_t zero = text.find('\0'); zero != Text::npos) {
        return fromGbk(text.substr(0, zero)) + '\0' + fromGbk(text.substr(zero + 1));
    }
    switch (kind_) {
        case Kind::gbk:
            return text;
        case Kind::utf8:
            return text::gbkToUtf8(text);
        case Kind::other:
            break;
    }
    std::string utf8 = text::gbkToUtf8(text);
    std::optional<std::string> converted = iconvConvert("UTF-8", codeset_ + "//TRANSLIT", utf8);
    if (converted) {
        return std::move(*converted);
    }
    return utf8;
}

}  // namespace velmora::cli
