/*
 * Cuts the input in one pass, copying each field into its own string.
 */
#include "FuzzFields.h"

#include <string_view>

namespace velmora::fuzz {

FuzzFields::FuzzFields(const std::uint8_t* data, std::size_t size, std::size_t fieldCount) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (!rest.empty()) {
        flags_ = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
    }
    for (std::size_t i = 0; i < fieldCount; ++i) {
        const bool last = i + 1 == fieldCount;
        // With two fields, a, 0xFF, b, 0xFF, c gives "a" and "b\xFFc"; once separators run out,
        // the remaining fields are empty.
        const std::size_t end = last ? std::string_view::npos : rest.find(kFieldSeparator);
        fields_.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

}  // namespace velmora::fuzz
