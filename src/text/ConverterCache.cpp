/*
 * Opens ICU converters by code page number on first use and keeps them in a thread-local list. All
 * conversions of one thread in the same code page therefore share one converter object, including
 * whatever settings the last user left on it.
 */
#include "text/ConverterCache.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "text/CodePageConverter.h"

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
            // Page 1252, for example, is tried as "windows-1252" and then as "cp1252"; the first
            // name ICU can open wins.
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

}  // namespace

UConverter* threadConverter(int codePage) {
    // Done before the lookup, so that 0 and 936 share one entry.
    if (codePage == kSystemCodePage) {
        codePage = kGbkCodePage;
    }
    thread_local std::vector<std::pair<int, ConverterPtr>> cache;
    for (const auto& [page, converter] : cache) {
        if (page == codePage) {
            return converter.get();
        }
    }
    // A failed open is stored as null too, so an unknown page is not tried again. Growth of the
    // vector moves only the owning pointers, so converters handed out earlier stay valid.
    cache.emplace_back(codePage, openConverter(codePage));
    return cache.back().second.get();
}

}  // namespace velmora::text
