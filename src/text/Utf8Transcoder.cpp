#include "text/Utf8Transcoder.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/ConverterCache.h"

namespace velmora::text {

namespace {

// An ASCII byte is the same byte in UTF-8 and in GBK and never part of a multi-byte sequence, so ASCII
// runs are copied and only the stretches between them go to ICU. A run shorter than this stays inside
// its stretch: an ICU call costs about as much as converting a few dozen bytes.
constexpr std::ptrdiff_t kCopiedAsciiRun = 32;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

bool isAscii(char byte) {
    return static_cast<unsigned char>(byte) < 0x80;
}

// The first byte at or after from that is not ASCII, or end; eight bytes at a time.
const char* skipAscii(const char* from, const char* end) {
    while (end - from >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
        from += 8;
    }
    while (from != end && isAscii(*from)) {
        ++from;
    }
    return from;
}

// Where the stretch that starts at from ends: at the first ASCII run long enough to copy, or at end.
// It always ends before an ASCII byte or at end, so no sequence is cut in two.
const char* stretchEnd(const char* from, const char* end) {
    for (;;) {
        while (from != end && !isAscii(*from)) {
            ++from;
        }
        const char* next = skipAscii(from, end);
        if (from == end || next == end || next - from >= kCopiedAsciiRun) {
            return from;
        }
        from = next;
    }
}

// What one conversion needs besides its text, set up once rather than for every stretch.
struct Transcoding {
    UConverter* utf8;
    UConverter* gbk;
    std::array<char, 4096> buffer{};
    std::array<UChar, 1024> pivot{};  // UTF-16 passes through here only
};

// Appends the stretch converted in one ICU pass. Each stretch is converted on its own (reset, flushed),
// so a sequence truncated at its end becomes a replacement character exactly as when the ASCII byte
// after it follows in the same conversion.
bool appendConverted(Transcoding& with, std::string_view stretch, Text& out) {
    auto& [utf8, gbk, buffer, pivot] = with;
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    const char* source = stretch.data();
    UBool reset = 1;
    UErrorCode status = U_ZERO_ERROR;
    do {
        status = U_ZERO_ERROR;
        char* target = buffer.data();
        ucnv_convertEx(gbk, utf8, &target, buffer.data() + buffer.size(), &source,
                       stretch.data() + stretch.size(), pivot.data(), &pivotSource, &pivotTarget,
                       pivot.data() + pivot.size(), reset, UBool{1}, &status);
        out.append(buffer.data(), target);
        reset = 0;  // a full output buffer: carry on where the conversion stopped
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    return U_SUCCESS(status) != 0;
}

}  // namespace

Text transcodeUtf8ToGbk(std::string_view utf8, BestFit bestFit) {
    Transcoding with{.utf8 = threadConverter(kUtf8CodePage), .gbk = threadConverter(kGbkCodePage)};
    if (with.utf8 == nullptr || with.gbk == nullptr) {
        return {};
    }
    ucnv_setFallback(with.gbk, bestFit == BestFit::allowed ? UBool{1} : UBool{0});
    Text out;
    out.reserve(utf8.size());  // nearly always enough: GBK never takes more bytes than UTF-8 for a character
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    while (from != end) {
        const char* stretch = skipAscii(from, end);
        out.append(from, stretch);
        if (stretch == end) {
            break;
        }
        from = stretchEnd(stretch, end);
        if (!appendConverted(with, {stretch, static_cast<std::size_t>(from - stretch)}, out)) {
            return {};
        }
    }
    return out;
}

}  // namespace velmora::text
