/*
 * Runs each conversion as a single ICU call on the calling thread's shared converter, after
 * turning away input it cannot handle and setting the fallback mode. An empty output span turns
 * the same call into a measurement, so a caller can measure, size a buffer and repeat the call
 * with the same input.
 */
#include "text/CodePageConverter.h"

#include <climits>

#include "text/ConverterCache.h"

namespace velmora::text {

namespace {

// The outcome of an ICU call as the platform call would report it.
int platformResult(int32_t length, UErrorCode status, bool measuring) {
    // ICU reports an overflow together with the full length needed. That length is the answer when
    // measuring; with a real buffer the same status means truncation and gives 0.
    if (measuring && status == U_BUFFER_OVERFLOW_ERROR) {
        return length;
    }
    // An exactly filled buffer only draws a "not terminated" warning from ICU, which counts as
    // success.
    return U_SUCCESS(status) != 0 ? length : 0;
}

}  // namespace

int multiByteToWide(int codePage, std::string_view bytes, std::span<char16_t> out) {
    UConverter* converter = threadConverter(codePage);
    if (converter == nullptr || bytes.empty() || bytes.size() > INT32_MAX || out.size() > INT32_MAX) {
        return 0;
    }
    // Flags 0 on the platform allow best fit in this direction too.
    ucnv_setFallback(converter, UBool{1});
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    return platformResult(length, status, out.empty());
}

int wideToMultiByte(int codePage, BestFit bestFit, std::u16string_view units, std::span<char> out) {
    UConverter* converter = threadConverter(codePage);
    if (converter == nullptr || units.empty() || units.size() > INT32_MAX || out.size() > INT32_MAX) {
        return 0;
    }
    // Set on every call, because an earlier conversion on this thread may have left the other mode
    // behind.
    ucnv_setFallback(converter, bestFit == BestFit::allowed ? UBool{1} : UBool{0});
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           units.data(), static_cast<int32_t>(units.size()), &status);
    return platformResult(length, status, out.empty());
}

}  // namespace velmora::text
