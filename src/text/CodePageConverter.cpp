#include "text/CodePageConverter.h"

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unicode/ucnv.h>

namespace velmora::text {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(int codePage) {
    std::vector<std::string> names;
    switch (codePage) {
        case kSystemCodePage:
        case kGbkCodePage:
            names = {"windows-936-2000"};
            break;
        case kUtf8CodePage:
            names = {"UTF-8"};
            break;
        default:
            if (codePage < 0) {
                return nullptr;
            }
            names = {"windows-" + std::to_string(codePage), "cp" + std::to_string(codePage)};
    }
    for (const std::string& name : names) {
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open(name.c_str(), &status));
        if (U_SUCCESS(status) != 0 && converter) {
            return converter;
        }
    }
    return nullptr;
}

// Opening a converter costs far more than a short conversion, so each thread keeps the ones it used.
// The cache is per thread: a converter holds conversion state and must not be shared.
UConverter* converterFor(int codePage) {
    if (codePage == kSystemCodePage) {
        codePage = kGbkCodePage;
    }
    thread_local std::vector<std::pair<int, ConverterPtr>> cache;
    for (const auto& [page, converter] : cache) {
        if (page == codePage) {
            return converter.get();
        }
    }
    cache.emplace_back(codePage, openConverter(codePage));
    return cache.back().second.get();
}

// The outcome of an ICU call as the platform call would report it.
int platformResult(int32_t length, UErrorCode status, bool measuring) {
    if (measuring && status == U_BUFFER_OVERFLOW_ERROR) {
        return length;
    }
    return U_SUCCESS(status) != 0 ? length : 0;
}

}  // namespace

int multiByteToWide(int codePage, std::string_view bytes, std::span<char16_t> out) {
    UConverter* converter = converterFor(codePage);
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
    UConverter* converter = converterFor(codePage);
    if (converter == nullptr || units.empty() || units.size() > INT32_MAX || out.size() > INT32_MAX) {
        return 0;
    }
    ucnv_setFallback(converter, bestFit == BestFit::allowed ? UBool{1} : UBool{0});
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                           units.data(), static_cast<int32_t>(units.size()), &status);
    return platformResult(length, status, out.empty());
}

}  // namespace velmora::text
