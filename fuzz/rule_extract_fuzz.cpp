// Rule-driven extraction on any page with any of the four extractors: bounded time (libFuzzer's
// -timeout) and memory (-rss_limit_mb), values within kMaxValues, and between's values found where the
// markers say.
//
// Input: flags (bits 0-1 the extractor: between, XPath, regex, JSON; bit 2 GBK; bit 3 between's all;
// bit 4 first, bit 5 last, bit 6 trim), the expression (for between, LEFT and RIGHT split at the first
// 0xFE), the page.

#include <cstdint>
#include <optional>
#include <string>

#include "rules/Extractor.h"
#include "support/FuzzCheck.h"
#include "support/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmora::fuzz::FuzzFields in(data, size, 2);
    using velmora::rules::Extractor;
    using velmora::rules::ExtractorOptions;
    const std::string& expression = in.field(0);
    const std::string& page = in.field(1);
    const bool gbk = in.flag(2);
    ExtractorOptions options;
    options.all = in.flag(3);
    options.first = in.flag(4);
    options.last = in.flag(5) && !options.first;
    options.trim = in.flag(6);
    std::optional<Extractor> extractor;
    std::string error;
    switch (in.flags() & 3U) {
        case 0: {
            const std::size_t split = expression.find('\xFE');
            const std::string left = expression.substr(0, split);
            const std::string right =
                split == std::string::npos ? std::string(">") : expression.substr(split + 1);
            if (left.empty() || right.empty()) {
                return 0;
            }
            extractor = Extractor::between(left, right, options, gbk);
            break;
        }
        case 1:
            options.all = false;
            extractor = Extractor::xpath(expression, options, gbk, error);
            break;
        case 2:
            options.all = false;
            extractor = Extractor::regex(expression, options, gbk, error);
            break;
        default:
            options.all = false;
            extractor = Extractor::json(expression, options, gbk, error);
            break;
    }
    if (!extractor) {
        velmora::fuzz::check(!error.empty(), "an expression refused without a message");
        return 0;
    }
    const auto scope = velmora::rules::Scope::ofText(page, gbk);
    const velmora::rules::Found found = extractor->apply(scope);
    velmora::fuzz::check(found.values.size() <= velmora::rules::kMaxValues, "more values than the bound");
    if ((options.first || options.last) && found.values.size() > 1) {
        velmora::fuzz::check(false, "first or last kept more than one value");
    }
    // Every value runs again as a scope (the next field of a layout) without trouble.
    for (const auto& value : found.values) {
        extractor->apply(value);
        if ((in.flags() & 3U) == 0 && !options.trim) {
            velmora::fuzz::check(page.find(value.text()) != std::string::npos,
                                 "a between value not from the page", velmora::fuzz::escaped(value.text()));
        }
    }
    return 0;
}
