#include "rules/Extractor.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <algorithm>
#include <array>
#include <utility>

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <nlohmann/json.hpp>
#include <pcre2.h>

#include "text/CaseFoldedFind.h"
#include "text/CodePage.h"
#include "text/TextBetween.h"

namespace velmora::rules {

namespace {

using Json = nlohmann::json;

// XPath evaluation steps before a query gives up: far beyond any real page's query, well below a hang.
constexpr unsigned long kXPathOpLimit = 50'000'000;
constexpr std::uint32_t kRegexMatchLimit = 10'000'000;
constexpr std::uint32_t kRegexDepthLimit = 10'000;

// libxml2 reports through per-thread handlers; while one of our calls runs, its messages are collected
// here instead of going to stderr. The handlers are restored afterwards.
class XmlErrorCapture {
public:
    XmlErrorCapture() {
        xmlSetGenericErrorFunc(nullptr, &XmlErrorCapture::ignore);
        xmlSetStructuredErrorFunc(this, &XmlErrorCapture::collect);
    }
    ~XmlErrorCapture() {
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }
    XmlErrorCapture(const XmlErrorCapture&) = delete;
    XmlErrorCapture& operator=(const XmlErrorCapture&) = delete;
    const std::string& message() const { return message_; }

private:
    static void ignore(void* /*context*/, const char* /*format*/, ...) {}
    static void collect(void* context, xmlErrorPtr error) {
        auto* self = static_cast<XmlErrorCapture*>(context);
        if (self->message_.empty() && error != nullptr && error->message != nullptr) {
            self->message_ = error->message;
            while (!self->message_.empty() &&
                   (self->message_.back() == '\n' || self->message_.back() == ' ')) {
                self->message_.pop_back();
            }
        }
    }
    std::string message_;
};

}  // namespace

// A parsed page and the one XPath context its queries share: making a context registers every XPath
// function anew, which would cost more than a small query itself.
struct HtmlDocument {
    xmlDoc* doc = nullptr;
    xmlXPathContext* xpath = nullptr;
    HtmlDocument(xmlDoc* parsed) : doc(parsed), xpath(xmlXPathNewContext(parsed)) {}
    ~HtmlDocument() {
        if (xpath != nullptr) {
            xmlXPathFreeContext(xpath);
        }
        xmlFreeDoc(doc);
    }
    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;
};

namespace {}  // namespace

// What a scope holds beyond its text: the node or JSON value it is, or the parses made of its text.
struct ScopeData {
    // A node scope: the node and the document that owns it.
    std::shared_ptr<HtmlDocument> document;
    xmlNode* node = nullptr;
    // A JSON scope: the value and the document that owns it.
    std::shared_ptr<const Json> jsonRoot;
    const Json* json = nullptr;
    // Parses of the text, made on first use.
    std::shared_ptr<HtmlDocument> parsedHtml;
    bool htmlTried = false;
    std::shared_ptr<const Json> parsedJson;
    bool jsonTried = false;
    std::string jsonError;
};

Scope Scope::ofText(Text text, bool gbk) {
    return Scope(std::move(text), gbk, nullptr);
}

namespace {
Text nodeText(xmlNode* node, bool gbk);
}  // namespace

Scope Scope::ofNode(std::shared_ptr<ScopeData> data, bool gbk) {
    Scope scope(Text(), gbk, std::move(data));
    scope.textPending_ = true;
    return scope;
}

const Text& Scope::text() const {
    if (textPending_) {
        textPending_ = false;
        text_ = nodeText(data_->node, gbk_);
    }
    return view_ != nullptr ? *view_ : text_;
}

Scope Scope::viewOf(const Text& text, bool gbk) {
    Scope scope;
    scope.view_ = &text;
    scope.gbk_ = gbk;
    return scope;
}

ScopeData& Scope::data() const {
    if (!data_) {
        data_ = std::make_shared<ScopeData>();
    }
    return *data_;
}

TextArray textsOf(const std::vector<Scope>& values) {
    TextArray texts;
    texts.reserve(values.size());
    for (const auto& value : values) {
        texts.push_back(value.text());
    }
    return texts;
}

TextArray textsOf(std::vector<Scope>&& values) {
    TextArray texts;
    texts.reserve(values.size());
    for (auto& value : values) {
        texts.push_back(std::move(value).takeText());
    }
    return texts;
}

namespace {

Text toRuleEncoding(std::string utf8, bool gbk) {
    return gbk ? text::utf8ToGbk(utf8) : Text(std::move(utf8));
}

std::string fromRuleEncoding(const Text& text, bool gbk) {
    return gbk ? text::gbkToUtf8(text) : text;
}

Scope textScope(Text text, bool gbk) {
    return Scope::ofText(std::move(text), gbk);
}

// Deepest nesting of [ and { outside strings: nlohmann's parser and destructor recurse.
bool jsonNestsWithin(const Text& text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

const std::shared_ptr<HtmlDocument>& htmlOf(const Scope& scope) {
    ScopeData& data = scope.data();
    if (!data.htmlTried) {
        data.htmlTried = true;
        // A UTF-8 scope is parsed where it lies: a results page is megabytes, copying it costs.
        std::string converted;
        if (scope.gbk()) {
            converted = fromRuleEncoding(scope.text(), true);
        }
        const std::string& utf8 = scope.gbk() ? converted : scope.text();
        if (utf8.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            const XmlErrorCapture quiet;
            // No network, no entity loading, recovery from broken markup; the parser's default depth
            // bound (256) holds since HTML_PARSE_HUGE is not given. The text is UTF-8 whatever its meta
            // element says: ignoring the declared charset keeps the parse from re-decoding it.
            xmlDoc* doc = htmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "page.html", "UTF-8",
                                         HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                             HTML_PARSE_NONET | HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC);
            if (doc != nullptr) {
                auto parsed = std::make_shared<HtmlDocument>(doc);
                if (parsed->xpath != nullptr) {
                    parsed->xpath->opLimit = kXPathOpLimit;
                    // Reuses the result objects of earlier queries instead of allocating each anew.
                    xmlXPathContextSetCache(parsed->xpath, 1, -1, 0);
                    data.parsedHtml = std::move(parsed);
                }
            }
        }
    }
    return data.parsedHtml;
}

const Json* jsonOf(const Scope& scope) {
    ScopeData& data = scope.data();
    if (data.json != nullptr) {
        return data.json;
    }
    if (!data.jsonTried) {
        data.jsonTried = true;
        const std::string utf8 = fromRuleEncoding(scope.text(), scope.gbk());
        if (!jsonNestsWithin(utf8, kMaxDocumentDepth)) {
            data.jsonError = "JSON nested deeper than " + std::to_string(kMaxDocumentDepth);
        } else {
            Json parsed = Json::parse(utf8, nullptr, false);
            if (parsed.is_discarded()) {
                data.jsonError = "the text is not JSON";
            } else {
                data.parsedJson = std::make_shared<const Json>(std::move(parsed));
            }
        }
    }
    return data.parsedJson.get();
}

Text jsonText(const Json& value, bool gbk) {
    if (value.is_string()) {
        return toRuleEncoding(value.get<std::string>(), gbk);
    }
    return toRuleEncoding(value.dump(-1, ' ', false, Json::error_handler_t::replace), gbk);
}

Scope jsonScope(const std::shared_ptr<const Json>& root, const Json& value, bool gbk) {
    auto data = std::make_shared<ScopeData>();
    data->jsonRoot = root;
    data->json = &value;
    return Scope(jsonText(value, gbk), gbk, std::move(data));
}

Text nodeText(xmlNode* node, bool gbk) {
    xmlChar* value = xmlXPathCastNodeToString(node);
    std::string utf8 = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return toRuleEncoding(std::move(utf8), gbk);
}

Scope nodeScope(const std::shared_ptr<HtmlDocument>& document, xmlNode* node, bool gbk) {
    auto data = std::make_shared<ScopeData>();
    data->document = document;
    data->node = node;
    return Scope::ofNode(std::move(data), gbk);
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

struct CompiledExtractor {
    ExtractorKind kind = ExtractorKind::Between;
    ExtractorOptions options;
    bool gbk = false;
    std::string source;  // as written, for the trace
    Text left;
    Text right;
    std::shared_ptr<xmlXPathCompExpr> xpath;
    std::shared_ptr<pcre2_code> regex;
    std::uint32_t regexGroup = 0;
    Json::json_pointer pointer;

    virtual ~CompiledExtractor() = default;
    Found run(const Scope& scope) const;

private:
    Found runBetween(const Text& text) const;
    Found runXPath(const Scope& scope) const;
    Found runRegex(const Text& text) const;
    Found runJson(const Scope& scope) const;
};

Found CompiledExtractor::runBetween(const Text& text) const {
    Found found;
    if (options.all) {
        TextArray texts;
        text::allTextsBetween(text, left, right, texts);
        if (texts.empty()) {
            found.reason = text::findBytes(text, left, 0) == Text::npos
                               ? "left marker not found"
                               : "right marker not found after the left one on its line";
        }
        found.values.reserve(texts.size());
        for (auto& value : texts) {
            found.values.push_back(textScope(std::move(value), gbk));
        }
        return found;
    }
    // memmem: markers start with runs of spaces or '<', which std::string::find handles slowly.
    const std::size_t at = text::findBytes(text, left, 0);
    if (at == Text::npos) {
        found.reason = "left marker not found";
        return found;
    }
    const std::size_t start = at + left.size();
    const std::size_t end = text::findBytes(text, right, start);
    if (end == Text::npos) {
        found.reason = "right marker not found after the left one";
    } else if (end == start) {
        found.reason = "the markers are adjacent (nothing between them)";
    } else {
        found.values.push_back(textScope(text.substr(start, end - start), gbk));
    }
    return found;
}

Found CompiledExtractor::runXPath(const Scope& scope) const {
    Found found;
    std::shared_ptr<HtmlDocument> document;
    xmlNode* context = nullptr;
    if (scope.hasData()) {
        document = scope.data().document;
        context = scope.data().node;
    }
    if (!document) {
        document = htmlOf(scope);
        if (!document) {
            found.reason = "the text has no HTML to query";
            return found;
        }
        context = reinterpret_cast<xmlNode*>(document->doc);
    }
    const XmlErrorCapture quiet;
    xmlXPathContext* xpathContext = document->xpath;
    // Each query gets the whole operation budget and starts from its own context node.
    xpathContext->node = context;
    xpathContext->opCount = 0;
    xpathContext->contextSize = -1;
    xpathContext->proximityPosition = -1;
    xmlXPathObject* result = xmlXPathCompiledEval(xpath.get(), xpathContext);
    if (result == nullptr) {
        found.reason = quiet.message().empty() ? "XPath evaluation failed" : "XPath: " + quiet.message();
    } else {
        switch (result->type) {
            case XPATH_NODESET: {
                const int count = result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
                for (int i = 0; i < count && found.values.size() < kMaxValues; ++i) {
                    found.values.push_back(nodeScope(document, result->nodesetval->nodeTab[i], gbk));
                }
                if (count == 0) {
                    found.reason = "XPath matched zero nodes";
                }
                break;
            }
            case XPATH_STRING:
            case XPATH_NUMBER:
            case XPATH_BOOLEAN: {
                xmlChar* value = xmlXPathCastToString(result);
                std::string utf8 = value != nullptr ? reinterpret_cast<const char*>(value) : "";
                xmlFree(value);
                found.values.push_back(textScope(toRuleEncoding(std::move(utf8), gbk), gbk));
                break;
            }
            default:
                found.reason = "XPath result is not a node-set, string, number or boolean";
                break;
        }
        xmlXPathFreeObject(result);
    }
    return found;
}

Found CompiledExtractor::runRegex(const Text& text) const {
    Found found;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(regex.get(), nullptr), &pcre2_match_data_free);
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> limits(
        pcre2_match_context_create(nullptr), &pcre2_match_context_free);
    if (!match || !limits) {
        found.reason = "out of memory";
        return found;
    }
    pcre2_set_match_limit(limits.get(), kRegexMatchLimit);
    pcre2_set_depth_limit(limits.get(), kRegexDepthLimit);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    PCRE2_SIZE offset = 0;
    std::uint32_t flags = 0;
    while (offset <= text.size() && found.values.size() < kMaxValues) {
        const int rc =
            pcre2_match(regex.get(), subject, text.size(), offset, flags, match.get(), limits.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (flags == 0) {
                break;
            }
            // After an empty match: move on by one character and try again normally.
            flags = 0;
            ++offset;
            if (!gbk) {
                while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
                    ++offset;
                }
            }
            continue;
        }
        if (rc < 0) {
            std::array<PCRE2_UCHAR, 256> message{};
            pcre2_get_error_message(rc, message.data(), message.size());
            found.reason = "regex: " + std::string(reinterpret_cast<const char*>(message.data()));
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        const std::size_t group = std::size_t{2} * regexGroup;
        const PCRE2_SIZE groupStart = ovector[group];
        const PCRE2_SIZE groupEnd = ovector[group + 1];
        if (groupStart != PCRE2_UNSET && groupEnd >= groupStart) {
            found.values.push_back(textScope(text.substr(groupStart, groupEnd - groupStart), gbk));
        }
        offset = ovector[1];
        flags = ovector[0] == ovector[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
    }
    if (found.values.empty() && found.reason.empty()) {
        found.reason = "regex matched nothing";
    }
    return found;
}

Found CompiledExtractor::runJson(const Scope& scope) const {
    Found found;
    const Json* base = jsonOf(scope);
    ScopeData& data = scope.data();
    if (base == nullptr) {
        found.reason = data.jsonError;
        return found;
    }
    const std::shared_ptr<const Json> root = data.json != nullptr ? data.jsonRoot : data.parsedJson;
    try {
        if (!base->contains(pointer)) {
            found.reason = "JSON pointer " + pointer.to_string() + " not found";
            return found;
        }
        const Json& value = base->at(pointer);
        if (value.is_array()) {
            for (const Json& element : value) {
                if (found.values.size() >= kMaxValues) {
                    break;
                }
                if (!element.is_null()) {
                    found.values.push_back(jsonScope(root, element, gbk));
                }
            }
            if (found.values.empty()) {
                found.reason = "JSON pointer " + pointer.to_string() + " is an empty array";
            }
        } else if (value.is_null()) {
            found.reason = "JSON pointer " + pointer.to_string() + " is null";
        } else {
            found.values.push_back(jsonScope(root, value, gbk));
        }
    } catch (const Json::exception& error) {
        found.values.clear();
        found.reason = std::string("JSON pointer: ") + error.what();
    }
    return found;
}

Found CompiledExtractor::run(const Scope& scope) const {
    Found found;
    switch (kind) {
        case ExtractorKind::Between:
            found = runBetween(scope.text());
            break;
        case ExtractorKind::XPath:
            found = runXPath(scope);
            break;
        case ExtractorKind::Regex:
            found = runRegex(scope.text());
            break;
        case ExtractorKind::Json:
            found = runJson(scope);
            break;
    }
    if (found.values.size() >= kMaxValues && found.reason.empty()) {
        found.reason = "more than " + std::to_string(kMaxValues) + " values; the rest dropped";
    }
    if (options.trim) {
        for (auto& value : found.values) {
            const Text& t = value.text();
            std::size_t begin = 0;
            std::size_t end = t.size();
            while (begin < end && isAsciiSpace(t[begin])) {
                ++begin;
            }
            while (end > begin && isAsciiSpace(t[end - 1])) {
                --end;
            }
            if (begin != 0 || end != t.size()) {
                // A trimmed node or JSON value keeps what it is; only its text changes.
                std::shared_ptr<ScopeData> kept;
                if (value.hasData() && (value.data().node != nullptr || value.data().json != nullptr)) {
                    kept = std::make_shared<ScopeData>();
                    kept->document = value.data().document;
                    kept->node = value.data().node;
                    kept->jsonRoot = value.data().jsonRoot;
                    kept->json = value.data().json;
                }
                value = Scope(t.substr(begin, end - begin), value.gbk(), std::move(kept));
            }
        }
    }
    if (options.first && found.values.size() > 1) {
        found.values.resize(1);
    }
    if (options.last && found.values.size() > 1) {
        found.values.erase(found.values.begin(), found.values.end() - 1);
    }
    return found;
}

Extractor Extractor::between(Text left, Text right, ExtractorOptions options, bool gbk) {
    auto compiled = std::make_shared<CompiledExtractor>();
    compiled->kind = ExtractorKind::Between;
    compiled->options = std::move(options);
    compiled->gbk = gbk;
    compiled->source = std::string(compiled->options.all ? "between (all)" : "between");
    compiled->left = std::move(left);
    compiled->right = std::move(right);
    Extractor extractor;
    extractor.compiled_ = std::move(compiled);
    return extractor;
}

std::optional<Extractor> Extractor::xpath(const std::string& expression, ExtractorOptions options, bool gbk,
                                          std::string& error) {
    const XmlErrorCapture capture;
    xmlXPathCompExpr* compiled = xmlXPathCompile(reinterpret_cast<const xmlChar*>(expression.c_str()));
    if (compiled == nullptr || expression.find('\0') != std::string::npos) {
        if (compiled != nullptr) {
            xmlXPathFreeCompExpr(compiled);
        }
        error = "xpath does not compile: " +
                (capture.message().empty() ? std::string("invalid expression") : capture.message());
        return std::nullopt;
    }
    auto result = std::make_shared<CompiledExtractor>();
    result->kind = ExtractorKind::XPath;
    result->options = std::move(options);
    result->gbk = gbk;
    result->source = "xpath " + expression;
    result->xpath = std::shared_ptr<xmlXPathCompExpr>(compiled, &xmlXPathFreeCompExpr);
    Extractor extractor;
    extractor.compiled_ = std::move(result);
    return extractor;
}

std::optional<Extractor> Extractor::regex(const Text& pattern, ExtractorOptions options, bool gbk,
                                          std::string& error) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    const std::uint32_t flags = gbk ? 0U : PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                         &code, &offset, nullptr);
    if (compiled == nullptr) {
        std::array<PCRE2_UCHAR, 256> message{};
        pcre2_get_error_message(code, message.data(), message.size());
        error = "regex does not compile at offset " + std::to_string(offset) + ": " +
                reinterpret_cast<const char*>(message.data());
        return std::nullopt;
    }
    auto result = std::make_shared<CompiledExtractor>();
    result->regex = std::shared_ptr<pcre2_code>(compiled, &pcre2_code_free);
    const std::string groupName = options.group.empty() ? "value" : options.group;
    const int number =
        pcre2_substring_number_from_name(compiled, reinterpret_cast<PCRE2_SPTR>(groupName.c_str()));
    if (number >= 0) {
        result->regexGroup = static_cast<std::uint32_t>(number);
    } else if (!options.group.empty()) {
        error = "regex has no group named \"" + options.group + "\"";
        return std::nullopt;
    }
    result->kind = ExtractorKind::Regex;
    result->options = std::move(options);
    result->gbk = gbk;
    result->source = "regex " + (gbk ? text::gbkToUtf8(pattern) : pattern);
    Extractor extractor;
    extractor.compiled_ = std::move(result);
    return extractor;
}

std::optional<Extractor> Extractor::json(const std::string& pointer, ExtractorOptions options, bool gbk,
                                         std::string& error) {
    auto result = std::make_shared<CompiledExtractor>();
    try {
        result->pointer = Json::json_pointer(pointer);
    } catch (const Json::exception& failure) {
        error = std::string("json pointer is not well formed: ") + failure.what();
        return std::nullopt;
    }
    result->kind = ExtractorKind::Json;
    result->options = std::move(options);
    result->gbk = gbk;
    result->source = "json " + pointer;
    Extractor extractor;
    extractor.compiled_ = std::move(result);
    return extractor;
}

ExtractorKind Extractor::kind() const {
    return compiled_ ? compiled_->kind : ExtractorKind::Between;
}

std::string Extractor::describe() const {
    return compiled_ ? compiled_->source : std::string("(none)");
}

Found Extractor::apply(const Scope& scope) const {
    if (!compiled_) {
        return {{}, "no extractor"};
    }
    return compiled_->run(scope);
}

}  // namespace velmora::rules
