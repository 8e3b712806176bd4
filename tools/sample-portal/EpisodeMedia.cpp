/*
 * Builds WAV audio in memory and answers GET requests for a body already held in memory, whole or
 * as one byte range. makeEpisodeWav writes a 44-byte header and then one byte per sample, and
 * episodeWav keeps one such file for the whole process. rangedResponse sets the headers common to
 * its answers and then ends in one of three ways: the whole body, a 416, or a 206 with a slice.
 */
#include "sample-portal/EpisodeMedia.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

namespace velmora::portal {

namespace {

constexpr std::uint32_t kSampleRate = 8000;

void appendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

}  // namespace

std::string makeEpisodeWav(int seconds) {
    // A negative length counts as zero and gives a file of header alone. With one byte per sample
    // this is also the data size: 600 seconds make 4,800,000 bytes.
    const std::uint32_t samples = kSampleRate * static_cast<std::uint32_t>(seconds > 0 ? seconds : 0);
    std::string out;
    out.reserve(44 + samples);
    out += "RIFF";
    // The RIFF size counts what follows this field: the 44 header bytes less the 8 written so far,
    // plus the samples.
    appendLittleEndian(out, 36 + samples, 4);
    out += "WAVEfmt ";
    appendLittleEndian(out, 16, 4);           // format block size
    appendLittleEndian(out, 1, 2);            // PCM
    appendLittleEndian(out, 1, 2);            // mono
    appendLittleEndian(out, kSampleRate, 4);  // samples per second
    appendLittleEndian(out, kSampleRate, 4);  // bytes per second
    appendLittleEndian(out, 1, 2);            // block alignment
    appendLittleEndian(out, 8, 2);            // bits per sample
    out += "data";
    appendLittleEndian(out, samples, 4);
    constexpr double kPi = 3.14159265358979323846;
    constexpr std::uint32_t kTickSamples = kSampleRate / 50;  // 20 ms of 880 Hz
    for (std::uint32_t i = 0; i < samples; ++i) {
        const std::uint32_t inSecond = i % kSampleRate;
        // 8-bit WAV samples are unsigned with silence at 128. The swing of 24 keeps values within
        // 104 to 152, so the cast below cannot wrap.
        double value = 128;
        if (inSecond < kTickSamples) {
            // Falls from 1 at the first sample through 0.5 at sample 80 to nearly 0 at sample 159,
            // so the tick ends without a jump.
            const double fade = 1.0 - static_cast<double>(inSecond) / kTickSamples;
            value += 24 * fade * std::sin(2 * kPi * 880 * i / kSampleRate);
        }
        out += static_cast<char>(static_cast<std::uint8_t>(std::lround(value)));
    }
    return out;
}

namespace {

std::optional<std::size_t> number(std::string_view text) {
    std::size_t value = 0;
    // from_chars stops at the first character that is no digit, so the check of end is what
    // refuses "12x". A minus sign or a value too large for size_t is refused through error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::string& episodeWav() {
    // Initialising a local static is thread-safe, so listeners asked at the same moment still
    // share one build.
    static const std::string wav = makeEpisodeWav(kEpisodeSeconds);
    return wav;
}

loopback::Response rangedResponse(const loopback::Request& request, const std::string& body,
                                  std::string_view contentType) {
    loopback::Response response;
    response.headers.emplace_back("Content-Type", std::string(contentType));
    response.headers.emplace_back("Accept-Ranges", "bytes");
    const std::string range = request.header("Range");
    std::string_view spec = range;
    constexpr std::string_view kUnit = "bytes=";
    const std::size_t dash = spec.find('-');
    if (spec.substr(0, kUnit.size()) != kUnit || spec.find(',') != std::string_view::npos ||
        dash == std::string_view::npos) {
        response.body = body;
        return response;
    }
    spec.remove_prefix(kUnit.size());
    const std::string_view firstText = spec.substr(0, spec.find('-'));
    const std::string_view lastText = spec.substr(spec.find('-') + 1);
    const std::size_t size = body.size();
    std::size_t first = 0;
    // The test for zero keeps size - 1 from wrapping round on an empty body.
    std::size_t last = size == 0 ? 0 : size - 1;
    if (firstText.empty()) {
        const auto suffix = number(lastText);
        if (!suffix || *suffix == 0) {
            response.body = body;
            return response;
        }
        // For a body of 1000 bytes, "bytes=-200" starts at 800, and "bytes=-5000" starts at 0.
        first = *suffix >= size ? 0 : size - *suffix;
    } else {
        const auto from = number(firstText);
        const auto to = lastText.empty() ? std::optional<std::size_t>(last) : number(lastText);
        if (!from || !to || *to < *from) {
            response.body = body;
            return response;
        }
        first = *from;
        // An end beyond the body is cut to its last byte: "bytes=900-5000" of 1000 bytes becomes
        // 900-999.
        last = std::min(*to, last);
    }
    if (first >= size) {
        response.status = 416;
        response.reason = "Range Not Satisfiable";
        response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return response;
    }
    response.status = 206;
    response.reason = "Partial Content";
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                       std::to_string(last) + "/" + std::to_string(size));
    // Both ends are inclusive, hence the + 1: "bytes=0-0" sends one byte. The check above
    // guarantees that first lies inside the body.
    response.body = body.substr(first, last - first + 1);
    return response;
}

}  // namespace velmora::portal
