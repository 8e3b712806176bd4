#pragma once

// Small truecolour PNG files made in code, so the portal's posters need no committed binaries.

#include <cstdint>
#include <functional>
#include <string>

namespace velmora::portal {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A PNG (8-bit RGB, no interlace) whose pixel (x, y) is pixel(x, y). The image data is stored
// uncompressed inside a valid zlib stream: posters are small and any decoder reads it.
std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// A poster of plain colour blocks, its colours derived from seed: the same seed, the same bytes.
std::string posterPng(const std::string& seed, int width = 160, int height = 220);

}  // namespace velmora::portal
