#include "text/Utf8Transcoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/ConverterCache.h"

namespace velmora::text {

namespace {

// An ASCII byte is the same byte in UTF-8 and in GBK and never part of a multi-byte sequence, so ASCII
// runs are copied and only the stretches between them go to ICU. A run shorter than this stays inside
// its stretch: an ICU call costs about as much as converting a few dozen bytes.
constexpr std::ptrdiff_t kCopiedAsciiRun = 32;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Of the high bits of a word read from memory, the first byte's.
int firstMarkedByte(std::uint64_t marks) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::countr_zero(marks) / 8;
    } else {
        return std::countl_zero(marks) / 8;
    }
}

// The first byte at or after from whose high bit is set (wantHigh) or clear, or end; eight at a time.
template <bool wantHigh>
const char* skipTo(const char* from, const char* end) {
    while (end - from >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, from, sizeof word);
        const std::uint64_t marks = (wantHigh ? word : ~word) & kHighBits;
        if (marks != 0) {
            return from + firstMarkedByte(marks);
        }
        from += 8;
    }
    while (from != end && (static_cast<unsigned char>(*from) >= 0x80) != wantHigh) {
        ++from;
    }
    return from;
}

const char* skipAscii(const char* from, const char* end) {
    return skipTo<true>(from, end);
}

const char* skipNonAscii(const char* from, const char* end) {
    return skipTo<false>(from, end);
}

// Where the stretch that starts at from ends: at the first ASCII run long enough to copy, or at end.
// It always ends before an ASCII byte or at end, so no sequence is cut in two.
const char* stretchEnd(const char* from, const char* end) {
    for (;;) {
        from = skipNonAscii(from, end);
        const char* next = skipAscii(from, end);
        if (next == end || next - from >= kCopiedAsciiRun) {
            return from;
        }
        from = next;
    }
}

// The GBK text as it grows. Written in place rather than appended to, so that neither the copied runs
// nor ICU's output pass through another buffer.
class Output {
public:
    explicit Output(std::size_t expected) : text_(expected, '\0') {}

    char* at() { return text_.data() + size_; }
    char* limit() { return text_.data() + text_.size(); }
    void advanceTo(const char* position) { size_ = static_cast<std::size_t>(position - text_.data()); }

    void copy(const char* from, const char* to) {
        const auto length = static_cast<std::size_t>(to - from);
        reserve(length);
        std::memcpy(at(), from, length);
        size_ += length;
    }

    void reserve(std::size_t length) {
        if (text_.size() - size_ < length) {
            text_.resize(std::max(2 * text_.size(), size_ + length));
        }
    }

    Text take() && {
        text_.resize(size_);
        return std::move(text_);
    }

private:
    Text text_;
    std::size_t size_ = 0;
};

// Converts the stretch in one ICU pass into out; UTF-16 passes through a small pivot buffer only. Each
// stretch is converted to its end (flushed), so a sequence truncated there becomes a replacement
// character exactly as when the ASCII byte after it follows in the same conversion, and the converters
// are back in their initial state afterwards: only the first stretch of a text needs to reset them.
bool convertStretch(UConverter* utf8, UConverter* gbk, std::string_view stretch, bool first, Output& out) {
    std::array<UChar, 512> pivot;  // ICU writes before it reads
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    const char* source = stretch.data();
    UBool reset = first ? UBool{1} : UBool{0};
    out.reserve(stretch.size());  // enough unless a replacement takes more bytes than what it replaces
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        char* target = out.at();
        ucnv_convertEx(gbk, utf8, &target, out.limit(), &source, stretch.data() + stretch.size(),
                       pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset, UBool{1},
                       &status);
        out.advanceTo(target);
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            return U_SUCCESS(status) != 0;
        }
        out.reserve(stretch.size());  // full: grow and carry on where the conversion stopped
        reset = 0;
    }
}

}  // namespace

Text transcodeUtf8ToGbk(std::string_view utf8, BestFit bestFit) {
    UConverter* const source = threadConverter(kUtf8CodePage);
    UConverter* const target = threadConverter(kGbkCodePage);
    if (source == nullptr || target == nullptr) {
        return {};
    }
    ucnv_setFallback(target, bestFit == BestFit::allowed ? UBool{1} : UBool{0});
    Output out(utf8.size());  // GBK never takes more bytes than UTF-8 for a character
    const char* from = utf8.data();
    const char* const end = from + utf8.size();
    for (bool first = true; from != end; first = false) {
        const char* stretch = skipAscii(from, end);
        out.copy(from, stretch);
        if (stretch == end) {
            break;
        }
        from = stretchEnd(stretch, end);
        if (!convertStretch(source, target, {stretch, static_cast<std::size_t>(from - stretch)}, first,
                            out)) {
            return {};
        }
    }
    return std::move(out).take();
}

}  // namespace velmora::text
