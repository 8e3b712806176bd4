#pragma once

// Chinese texts of the text layer, as GBK bytes.
// The source stays ASCII so that the bytes do not depend on the editor; a test checks each one against
// the GBK form of its UTF-8 text (the comment beside it).

#include <string_view>

namespace velmora::gbk {

// Stands for one double quote in textBetween markers and matcher patterns.
inline constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";  // #引号

}  // namespace velmora::gbk
