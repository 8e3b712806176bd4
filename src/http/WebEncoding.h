#pragma once

// Declared charset names as browsers read them: the labels of the Encoding Standard (CharsetLabels.h) and
// the decoder this program uses for each encoding they name.

#include <optional>
#include <string_view>

#include "http/CharsetLabels.h"

namespace velmora::http {

// The encoding a label names, compared without regard to ASCII letter case as browsers do; nothing when
// the name is not a label of the table.
std::optional<WebEncoding> encodingForLabel(std::string_view label);

struct WebDecoder {
    enum class Kind {
        utf8,         // the UTF-8 transcoder
        icu,          // the ICU converter icuName
        iso8859_16,   // kIso8859_16High: not in the ICU data
        replacement,  // the whole body is one replacement character
        userDefined,  // x-user-defined: ASCII as is, bytes 0x80-0xFF to U+F780-U+F7FF
    };
    Kind kind = Kind::icu;
    const char* icuName = nullptr;
};

// The decoder for an encoding: where browsers and Windows differ, the one that gives the same text for
// the characters GBK can hold (GBK itself through Windows' code page 936).
WebDecoder decoderFor(WebEncoding encoding);

}  // namespace velmora::http
