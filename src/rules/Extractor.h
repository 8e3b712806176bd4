#pragma once

// The four ways a rule takes values out of a page: between two byte markers, XPath 1.0 over an HTML
// parse, a PCRE2 regular expression, a JSON pointer. Each runs on a Scope (a page, a section, a node, a
// JSON value) and yields Scopes, so that a layout can cut a section, split it into groups and items and
// read fields relative to each. Every run is bounded in time and memory; none throws.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "text/Text.h"

namespace velmora::rules {

// At most this many values come out of one extractor run; more are dropped (and the trace says so).
inline constexpr std::size_t kMaxValues = 1'000'000;
// XPath and JSON inputs nest at most this deep.
inline constexpr int kMaxDocumentDepth = 256;

struct ScopeData;

// One value: its text in the rule's encoding and, for a node or a JSON value, what further extractors
// run relative to. A text value carries nothing else until an XPath or JSON field parses it; the parse
// is then kept with the value, so that a layout's fields on one section parse it once.
class Scope {
public:
    Scope() = default;
    static Scope ofText(Text text, bool gbk);
    // A scope over text owned by the caller, which must outlive it (a page during one extraction).
    static Scope viewOf(const Text& text, bool gbk);
    // A node's string value is made when first asked for: an item's fields usually read parts of it.
    static Scope ofNode(std::shared_ptr<ScopeData> data, bool gbk);
    const Text& text() const;
    Text takeText() && {
        text();
        if (view_ != nullptr) {
            return *view_;
        }
        return std::move(text_);
    }
    bool gbk() const { return gbk_; }
    // The node, JSON value or kept parse; made on first use.
    ScopeData& data() const;
    bool hasData() const { return data_ != nullptr; }
    Scope(Text text, bool gbk, std::shared_ptr<ScopeData> data)
        : text_(std::move(text)), gbk_(gbk), data_(std::move(data)) {}

private:
    mutable Text text_;
    mutable bool textPending_ = false;
    const Text* view_ = nullptr;
    bool gbk_ = false;
    mutable std::shared_ptr<ScopeData> data_;
};

struct Found {
    std::vector<Scope> values;
    // When nothing was found (or values were dropped), the nearest reason, e.g. "left marker not found".
    std::string reason;
};

enum class ExtractorKind { Between, XPath, Regex, Json };

struct ExtractorOptions {
    bool first = false;
    bool last = false;
    bool all = false;  // between only
    bool trim = false;
    std::string group{};  // regex only: the named group
};

struct CompiledExtractor;

class Extractor {
public:
    Extractor() = default;
    // Markers in the rule's encoding (gbk says which it is, for the parsers).
    static Extractor between(Text left, Text right, ExtractorOptions options, bool gbk);
    // Nullopt with error set (the library's own message) when the expression does not compile.
    static std::optional<Extractor> xpath(const std::string& expression, ExtractorOptions options, bool gbk,
                                          std::string& error);
    // pattern in the rule's encoding.
    static std::optional<Extractor> regex(const Text& pattern, ExtractorOptions options, bool gbk,
                                          std::string& error);
    static std::optional<Extractor> json(const std::string& pointer, ExtractorOptions options, bool gbk,
                                         std::string& error);

    ExtractorKind kind() const;
    // What the rule wrote ("xpath //a/@href"), for the trace.
    std::string describe() const;

    Found apply(const Scope& scope) const;

private:
    std::shared_ptr<const CompiledExtractor> compiled_;
};

// The values' texts.
TextArray textsOf(const std::vector<Scope>& values);
TextArray textsOf(std::vector<Scope>&& values);

}  // namespace velmora::rules
