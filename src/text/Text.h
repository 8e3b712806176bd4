#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// A zero-free byte string in GBK (code page 936) unless a routine says it carries UTF-8.
// An absent value is the empty text.
using Text = std::string;

// Growable array of Text. Indexed from 0 in code: "the i-th entry" of a description is entry i - 1.
using TextArray = std::vector<Text>;

// Length-counted bytes (response bodies, UTF-16 code units, image files).
using ByteBuffer = std::vector<std::uint8_t>;

}  // namespace velmora
