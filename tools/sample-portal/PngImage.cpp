/*
 * Encodes RGB pixels as PNG without a compression library and draws posters with it. posterPng
 * hashes its seed into four colours and the position of a block, then gives encodePng a function
 * that returns the colour of a pixel. encodePng collects the rows, wraps them in stored zlib
 * blocks and frames header, data and end mark as chunks, each with a length and a CRC.
 */
#include "sample-portal/PngImage.h"

#include <array>
#include <cmath>

namespace velmora::portal {

namespace {

// CRC-32 as PNG uses it, with the register inverted at the start and at the end. It runs from the
// offset to the end of the string, so nothing may be appended after a chunk's data before this is
// called.
std::uint32_t crc32(const std::string& bytes, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        c = table[(c ^ static_cast<std::uint8_t>(bytes[i])) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

void putBigEndian(std::string& out, std::uint32_t value) {
    // The narrowing casts keep the low eight bits, so no masks are needed.
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's CRC covers its type and data but
    // not its length. The type must be exactly four characters.
    const std::size_t crcFrom = out.size();
    out += type;
    out += data;
    putBigEndian(out, crc32(out, crcFrom));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& raw) {
    // 0x78 names deflate with a 32 KB window. The second byte makes the pair, read as 0x7801, a
    // multiple of 31, which zlib readers check.
    std::string out = "\x78\x01";
    // A stored block gives its length in 16 bits. The default poster has 220 rows of 481 bytes,
    // 105,820 in all, and so takes two blocks, of 65,535 and 40,285.
    constexpr std::size_t kMaxBlock = 65535;
    std::size_t pos = 0;
    // The body runs once even for empty input, since a deflate stream needs a final block.
    do {
        const std::size_t len = std::min(kMaxBlock, raw.size() - pos);
        const bool last = pos + len == raw.size();
        out.push_back(last ? '\x01' : '\x00');
        out.push_back(static_cast<char>(len & 0xFFU));
        out.push_back(static_cast<char>(len >> 8));
        // The length is followed by its complement, both low byte first: 5 is written as 05 00 FA
        // FF.
        out.push_back(static_cast<char>(~len & 0xFFU));
        out.push_back(static_cast<char>((~len >> 8) & 0xFFU));
        out.append(raw, pos, len);
        pos += len;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes. Unlike the block lengths it is stored high byte first.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char ch : raw) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521U;
        b = (b + a) % 65521U;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

std::uint32_t fnv1a(const std::string& text) {
    std::uint32_t h = 2166136261U;
    for (const char ch : text) {
        // The product is meant to wrap at 32 bits, so h must stay an unsigned 32-bit value.
        h = (h ^ static_cast<std::uint8_t>(ch)) * 16777619U;
    }
    return h;
}

// Picks one of six 60-degree sectors of the colour wheel, with one channel full, one partial and
// one empty. Hue 90 gives h = 1.5 and x = 0.5, so green is full and red half; at light 0.9 that
// becomes (130, 220, 40). A light from 0 to 1 keeps channels within 40 to 240.
Rgb hueColour(std::uint32_t hue, double light) {
    const double h = static_cast<double>(hue % 360) / 60.0;
    const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
    double r = 0;
    double g = 0;
    double b = 0;
    switch (static_cast<int>(h)) {
        case 0:
            r = 1, g = x;
            break;
        case 1:
            r = x, g = 1;
            break;
        case 2:
            g = 1, b = x;
            break;
        case 3:
            g = x, b = 1;
            break;
        case 4:
            r = x, b = 1;
            break;
        default:
            r = 1, b = x;
            break;
    }
    const auto scale = [light](double v) {
        return static_cast<std::uint8_t>(std::lround(40 + v * 200 * light));
    };
    return {scale(r), scale(g), scale(b)};
}

}  // namespace

std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel) {
    std::string raw;
    // Each row is one filter byte and three bytes per pixel.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter type None
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            raw.push_back(static_cast<char>(c.r));
            raw.push_back(static_cast<char>(c.g));
            raw.push_back(static_cast<char>(c.b));
        }
    }
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length is needed because the zero bytes would otherwise end the string after
    // two characters.
    header +=
        std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, adaptive filters, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

std::string posterPng(const std::string& seed, int width, int height) {
    const std::uint32_t h = fnv1a(seed);
    const Rgb top = hueColour(h, 0.9);
    const Rgb bottom = hueColour(h + 40, 0.35);
    const Rgb block = hueColour(h + 180, 1.0);
    const Rgb band = hueColour(h + 90, 0.7);
    // At the default 160 by 220 the block starts at x 32 to 47 and y 55 to 78. It is 80 wide and
    // 73 high, so it stays inside the picture and above the band, which begins at row 166.
    const int blockX = width / 5 + static_cast<int>(h % 16);
    const int blockY = height / 4 + static_cast<int>((h >> 8) % 24);
    return encodePng(width, height, [&](int x, int y) {
        if (x >= blockX && x < blockX + width / 2 && y >= blockY && y < blockY + height / 3) {
            return block;
        }
        if (y > height * 3 / 4 && y < height * 3 / 4 + 12) {
            return band;
        }
        const double t = static_cast<double>(y) / height;
        return Rgb{static_cast<std::uint8_t>(top.r * (1 - t) + bottom.r * t),
                   static_cast<std::uint8_t>(top.g * (1 - t) + bottom.g * t),
                   static_cast<std::uint8_t>(top.b * (1 - t) + bottom.b * t)};
    });
}

}  // namespace velmora::portal
