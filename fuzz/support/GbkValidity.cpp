/*
 * Judges bytes by running them through an ICU converter that fails on bad input instead of
 * replacing it. The validity test only decodes, while the character table tries candidate codes
 * and keeps those that survive decoding and encoding again. The test keeps one converter per
 * thread; the table is built on first use with a converter of its own.
 */
#include "GbkValidity.h"

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace velmora::fuzz {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first illegal or unassigned sequence in either direction.
ConverterPtr strictConverter() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open("windows-936-2000", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ucnv_setFallback(converter.get(), false);
    // ICU's default callbacks substitute a replacement character and still report success, so
    // without these two bad input would count as valid.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

std::u16string decodeStrict(UConverter* converter, std::string_view bytes, bool& ok) {
    // A byte yields at most one UTF-16 unit here; the extra one holds ICU's terminating zero,
    // which the resize cuts off.
    std::u16string units(bytes.size() + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                                         bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ok = U_SUCCESS(status);
    units.resize(ok ? static_cast<std::size_t>(length) : 0);
    return units;
}

std::string encodeStrict(UConverter* converter, std::u16string_view units, bool& ok) {
    std::string bytes(units.size() * 2 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                                           units.data(), static_cast<int32_t>(units.size()), &status);
    ok = U_SUCCESS(status);
    bytes.resize(ok ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

std::vector<std::string> buildTable() {
    std::vector<std::string> characters;
    const ConverterPtr converter = strictConverter();
    if (!converter) {
        return characters;
    }
    const auto keepIfRoundTrip = [&](const std::string& bytes) {
        bool ok = false;
        const std::u16string units = decodeStrict(converter.get(), bytes, ok);
        // One character: a single unit or one surrogate pair.
        if (!ok || units.empty() || units.size() > 2 ||
            (units.size() == 2 && (units[0] & 0xFC00) != 0xD800)) {
            return;
        }
        // The call has to stand left of ok, since it is what sets ok for the encoding step.
        if (encodeStrict(converter.get(), units, ok) == bytes && ok) {
            characters.push_back(bytes);
        }
    };
    for (int byte = 0x01; byte <= 0x80; ++byte) {
        keepIfRoundTrip(std::string(1, static_cast<char>(byte)));
    }
    // Tries 126 lead bytes with 190 trail bytes each, 23940 pairs, and leaves it to ICU which are
    // assigned.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                keepIfRoundTrip({static_cast<char>(lead), static_cast<char>(trail)});
            }
        }
    }
    return characters;
}

}  // namespace

bool isStrictGbk(std::string_view text) {
    // An ICU converter carries state, so threads must not share one; reuse within a thread works
    // because ucnv_toUChars resets it first.
    thread_local const ConverterPtr converter = strictConverter();
    if (!converter) {
        // Without a converter even empty text counts as invalid.
        return false;
    }
    bool ok = false;
    decodeStrict(converter.get(), text, ok);
    return ok;
}

const std::vector<std::string>& roundTripGbkCharacters() {
    static const std::vector<std::string> table = buildTable();
    return table;
}

}  // namespace velmora::fuzz
