#pragma once

// UTF-8 straight to GBK, without a page-sized UTF-16 copy in between.

#include <string_view>

#include "text/CodePageConverter.h"
#include "text/Text.h"

namespace velmora::text {

// The whole input, zero bytes included, converted from UTF-8 to GBK: byte for byte the text that
// multiByteToWide(kUtf8CodePage) followed by wideToMultiByte(kGbkCodePage, bestFit) gives, replacement
// characters for invalid and truncated sequences included. Empty when the conversion fails.
Text transcodeUtf8ToGbk(std::string_view utf8, BestFit bestFit);

}  // namespace velmora::text
