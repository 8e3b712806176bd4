#pragma once

// How every target reads its input: one byte of flags, then fields separated by 0xFF. 0xFF never
// occurs in GBK or UTF-8 text, so real-shaped seeds need no escaping; the last field takes the rest of
// the input, 0xFF bytes included, so the page or body it usually carries can still hold any byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::fuzz {

inline constexpr char kFieldSeparator = '\xFF';

class FuzzFields {
public:
    // Splits data into flags and exactly fieldCount fields (missing ones are empty).
    FuzzFields(const std::uint8_t* data, std::size_t size, std::size_t fieldCount);

    bool flag(int bit) const { return (flags_ >> bit) & 1U; }
    std::uint8_t flags() const { return flags_; }
    const std::string& field(std::size_t index) const { return fields_.at(index); }

private:
    std::uint8_t flags_ = 0;
    std::vector<std::string> fields_;
};

}  // namespace velmora::fuzz
