#include "rules/RuleLoader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "base/TomlNesting.h"
#include "hosts/HostConfig.h"
#include "text/CodePage.h"

namespace velmora::rules {

std::string RuleError::located() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + reason;
}

namespace {

constexpr std::size_t kMaxLayouts = 16;
constexpr std::size_t kMaxMenuLists = 16;
constexpr std::size_t kMaxHosts = 16;
constexpr std::size_t kMaxMarkerBytes = 4096;
constexpr std::size_t kMaxExpressionBytes = 4096;
constexpr std::int64_t kMaxRun = 200;
constexpr std::int64_t kMaxIntervalMs = 60'000;

using Keys = std::vector<std::string_view>;

const std::set<std::string_view> kReservedHostNames = {"title", "n", "label", "address", "group"};

bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string joined(const Keys& keys) {
    std::string out;
    for (const auto key : keys) {
        out += (out.empty() ? "" : ", ") + std::string(key);
    }
    return out;
}

class Loader {
public:
    Loader(std::string file) : file_(std::move(file)) {}

    LoadedRule load(std::string_view text);

private:
    void error(const toml::source_region& where, std::string reason) {
        errors_.push_back({file_, static_cast<int>(std::max<std::uint32_t>(where.begin.line, 1)),
                           static_cast<int>(std::max<std::uint32_t>(where.begin.column, 1)),
                           std::move(reason)});
    }
    void error(const toml::node& node, std::string reason) { error(node.source(), std::move(reason)); }

    void checkKeys(const toml::table& table, const Keys& known, std::string_view where);
    const toml::table* table(const toml::table& parent, std::string_view key, std::string_view where,
                             bool required);
    std::optional<std::string> string(const toml::table& parent, std::string_view key, std::string_view where,
                                      bool required);
    std::optional<bool> boolean(const toml::table& parent, std::string_view key, std::string_view where);
    std::optional<Encoding> encoding(const toml::table& parent, std::string_view key, std::string_view where);
    // The tables of owner's array key (least to most of them), each with its index; each element that is
    // not a table is an error "each ELEMENT is a table".
    void eachTable(const toml::table& owner, std::string_view key, std::size_t least, std::size_t most,
                   const std::string& needs, std::string_view element,
                   const std::function<void(const toml::table&, std::size_t)>& each);
    Text ruleText(const std::string& utf8) const { return gbk_ ? text::utf8ToGbk(utf8) : Text(utf8); }

    std::optional<Text> marker(const toml::node& node, std::string_view what);
    std::optional<Extractor> extractor(const toml::table& parent, std::string_view key,
                                       std::string_view where, bool required);
    std::optional<UrlTemplate> url(const toml::node& node, bool titleAllowed);
    std::optional<Format> format(const toml::node& node, std::string_view where, bool addressAllowed);
    std::optional<std::vector<std::string>> titlePieces(const toml::node& node, const std::string& value);

    void portal(const toml::table& root, Rule& rule);
    void hosts(const toml::table& root, Rule& rule);
    void search(const toml::table& root, Rule& rule);
    void results(const toml::table& root, Rule& rule);
    void episodes(const toml::table& root, Rule& rule);
    void menu(const toml::table& root, Rule& rule);

    std::string file_;
    std::vector<RuleError> errors_;
    bool gbk_ = false;
    std::map<std::string, std::string> hosts_;
};

void Loader::checkKeys(const toml::table& table, const Keys& known, std::string_view where) {
    for (auto&& [key, value] : table) {
        const std::string_view name = key.str();
        if (std::find(known.begin(), known.end(), name) != known.end()) {
            continue;
        }
        std::string reason;
        if (name == "script" || name == "javascript" || name == "js") {
            reason = "a rule runs no script (\"" + std::string(name) + "\" is refused)";
        } else if (name == "lines" || name == "playback_lines" || name == "line") {
            reason = "a rule cannot change the playback lines (\"" + std::string(name) + "\" is refused)";
        } else if (name == "file" || name == "path" || name == "include") {
            reason = "a rule cannot read local files (\"" + std::string(name) + "\" is refused)";
        } else {
            reason = "unknown key \"" + std::string(name) + "\" in " + std::string(where) +
                     " (known: " + joined(known) + ")";
        }
        error(key.source(), std::move(reason));
    }
}

const toml::table* Loader::table(const toml::table& parent, std::string_view key, std::string_view where,
                                 bool required) {
    const toml::node* node = parent.get(key);
    if (node == nullptr) {
        if (required) {
            error(parent, std::string(where) + " needs [" + std::string(key) + "]");
        }
        return nullptr;
    }
    if (!node->is_table()) {
        error(*node, std::string(key) + " must be a table");
        return nullptr;
    }
    return node->as_table();
}

std::optional<std::string> Loader::string(const toml::table& parent, std::string_view key,
                                          std::string_view where, bool required) {
    const toml::node* node = parent.get(key);
    if (node == nullptr) {
        if (required) {
            error(parent, std::string(where) + " needs " + std::string(key));
        }
        return std::nullopt;
    }
    if (!node->is_string()) {
        error(*node, std::string(key) + " must be a string");
        return std::nullopt;
    }
    return node->as_string()->get();
}

std::optional<bool> Loader::boolean(const toml::table& parent, std::string_view key,
                                    std::string_view /*where*/) {
    const toml::node* node = parent.get(key);
    if (node == nullptr) {
        return std::nullopt;
    }
    if (!node->is_boolean()) {
        error(*node, std::string(key) + " must be true or false");
        return std::nullopt;
    }
    return node->as_boolean()->get();
}

std::optional<Encoding> Loader::encoding(const toml::table& parent, std::string_view key,
                                         std::string_view where) {
    const auto value = string(parent, key, where, false);
    if (!value) {
        return std::nullopt;
    }
    if (*value == "utf-8") {
        return Encoding::Utf8;
    }
    if (*value == "gbk") {
        return Encoding::Gbk;
    }
    error(*parent.get(key), std::string(key) + R"( must be "utf-8" or "gbk", not ")" + *value + "\"");
    return std::nullopt;
}

std::optional<Text> Loader::marker(const toml::node& node, std::string_view what) {
    std::string utf8;
    bool ok = true;
    const auto addPart = [&](const toml::node& part) {
        if (part.is_string()) {
            utf8 += part.as_string()->get();
            return;
        }
        const toml::table* run = part.as_table();
        if (run == nullptr || run->size() != 1) {
            error(part, std::string(what) +
                            ": a part is a string or one of { spaces = N }, { tabs = N }, "
                            "{ crlf = N }");
            ok = false;
            return;
        }
        const auto entry = *run->begin();
        const toml::key& key = entry.first;
        const toml::node& count = entry.second;
        static const std::map<std::string_view, std::string_view> kRuns = {
            {"spaces", " "}, {"tabs", "\t"}, {"crlf", "\r\n"}};
        const auto unit = kRuns.find(key.str());
        if (unit == kRuns.end()) {
            error(key.source(), std::string(what) + ": unknown run \"" + std::string(key.str()) +
                                    "\" (known: spaces, tabs, crlf)");
            ok = false;
            return;
        }
        if (!count.is_integer() || count.as_integer()->get() < 1 || count.as_integer()->get() > kMaxRun) {
            error(count, std::string(what) + ": " + std::string(key.str()) +
                             " must be a whole number from 1 to " + std::to_string(kMaxRun));
            ok = false;
            return;
        }
        for (std::int64_t i = 0; i < count.as_integer()->get(); ++i) {
            utf8 += unit->second;
        }
    };
    if (const toml::array* parts = node.as_array()) {
        for (const toml::node& part : *parts) {
            addPart(part);
        }
    } else if (node.is_string()) {
        addPart(node);
    } else {
        error(node, std::string(what) + " must be a string or an array of parts");
        return std::nullopt;
    }
    if (!ok) {
        return std::nullopt;
    }
    if (utf8.empty()) {
        error(node, std::string(what) + " is empty");
        return std::nullopt;
    }
    if (utf8.size() > kMaxMarkerBytes) {
        error(node, std::string(what) + " is longer than " + std::to_string(kMaxMarkerBytes) + " bytes");
        return std::nullopt;
    }
    return ruleText(utf8);
}

std::optional<Extractor> Loader::extractor(const toml::table& parent, std::string_view key,
                                           std::string_view where, bool required) {
    const toml::node* node = parent.get(key);
    if (node == nullptr) {
        if (required) {
            error(parent, std::string(where) + " needs " + std::string(key));
        }
        return std::nullopt;
    }
    const toml::table* spec = node->as_table();
    const std::string what = std::string(where) + "." + std::string(key);
    if (spec == nullptr) {
        error(*node, what +
                         " must be an extractor: { between = [...] }, { xpath = \"...\" }, "
                         "{ regex = \"...\" } or { json = \"/...\" }");
        return std::nullopt;
    }
    checkKeys(*spec, {"between", "xpath", "regex", "json", "all", "first", "last", "trim", "group"}, what);
    std::vector<std::string_view> kinds;
    static constexpr std::array<std::string_view, 4> kKinds = {"between", "xpath", "regex", "json"};
    for (const std::string_view kind : kKinds) {
        if (spec->contains(kind)) {
            kinds.push_back(kind);
        }
    }
    if (kinds.size() != 1) {
        error(*node, what + " needs exactly one of between, xpath, regex, json");
        return std::nullopt;
    }
    ExtractorOptions options;
    options.first = boolean(*spec, "first", what).value_or(false);
    options.last = boolean(*spec, "last", what).value_or(false);
    options.all = boolean(*spec, "all", what).value_or(false);
    options.trim = boolean(*spec, "trim", what).value_or(false);
    if (options.first && options.last) {
        error(*node, what + ": first and last exclude each other");
    }
    if (spec->contains("all") && kinds[0] != "between") {
        error(*spec->get("all"), "all is an option of between only");
    }
    if (spec->contains("group")) {
        if (kinds[0] != "regex") {
            error(*spec->get("group"), "group is an option of regex only");
        } else if (const auto group = string(*spec, "group", what, false)) {
            options.group = *group;
        }
    }
    const toml::node& body = *spec->get(kinds[0]);
    std::string failure;
    if (kinds[0] == "between") {
        const toml::array* pair = body.as_array();
        if (pair == nullptr || pair->size() != 2) {
            error(body, "between must be [LEFT, RIGHT]");
            return std::nullopt;
        }
        auto left = marker(*pair->get(0), "left marker");
        auto right = marker(*pair->get(1), "right marker");
        if (!left || !right) {
            return std::nullopt;
        }
        return Extractor::between(std::move(*left), std::move(*right), options, gbk_);
    }
    if (!body.is_string()) {
        error(body, std::string(kinds[0]) + " must be a string");
        return std::nullopt;
    }
    const std::string& source = body.as_string()->get();
    if (source.size() > kMaxExpressionBytes) {
        error(body,
              std::string(kinds[0]) + " is longer than " + std::to_string(kMaxExpressionBytes) + " bytes");
        return std::nullopt;
    }
    std::optional<Extractor> made;
    if (kinds[0] == "xpath") {
        made = Extractor::xpath(source, options, gbk_, failure);
    } else if (kinds[0] == "regex") {
        made = Extractor::regex(ruleText(source), options, gbk_, failure);
    } else {
        made = Extractor::json(source, options, gbk_, failure);
    }
    if (!made) {
        error(body, failure);
    }
    return made;
}

std::optional<std::vector<std::string>> Loader::titlePieces(const toml::node& node,
                                                            const std::string& value) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '{') {
            const std::size_t close = value.find('}', i);
            const std::string name = close == std::string::npos ? "" : value.substr(i + 1, close - i - 1);
            if (name != "title") {
                error(node, "unknown placeholder in \"" + value + "\" (only {title} may stand here)");
                return std::nullopt;
            }
            pieces.emplace_back();
            i = close;
        } else if (value[i] == '}') {
            error(node, "a lone } in \"" + value + "\"");
            return std::nullopt;
        } else {
            pieces.back() += value[i];
        }
    }
    return pieces;
}

std::optional<UrlTemplate> Loader::url(const toml::node& node, bool titleAllowed) {
    if (!node.is_string()) {
        error(node, "a URL must be a string");
        return std::nullopt;
    }
    const std::string& value = node.as_string()->get();
    UrlTemplate made;
    made.source = value;
    std::string_view rest = value;
    if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("https://")) {
        made.secure = true;
        rest.remove_prefix(8);
    } else {
        error(node, "a rule reaches only http:// and https:// addresses, not \"" + value + "\"");
        return std::nullopt;
    }
    if (hasControlByte(value) || value.find(' ') != std::string::npos) {
        error(node, "a URL holds no spaces or control bytes");
        return std::nullopt;
    }
    const std::size_t end = rest.find_first_of("/?#");
    const std::string authority(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.size() > 2 && authority.front() == '{' && authority.back() == '}') {
        made.hostName = authority.substr(1, authority.size() - 2);
        if (!hosts_.contains(made.hostName)) {
            error(node, "{" + made.hostName + "} is not a host declared in [hosts]");
            return std::nullopt;
        }
    } else {
        if (authority.find_first_of("{}@") != std::string::npos) {
            error(node, "the host of \"" + value + "\" must be {name} of [hosts] or a declared host");
            return std::nullopt;
        }
        const bool declared = std::any_of(hosts_.begin(), hosts_.end(), [&](const auto& entry) {
            return entry.second.size() == authority.size() &&
                   std::equal(authority.begin(), authority.end(), entry.second.begin(),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
        if (!declared) {
            error(node, "host \"" + authority + "\" of this URL is not declared in [hosts]");
            return std::nullopt;
        }
        made.literalHost = authority;
    }
    auto pieces = titlePieces(node, std::string(rest));
    if (!pieces) {
        return std::nullopt;
    }
    if (!titleAllowed && pieces->size() > 1) {
        error(node, "{title} stands only in the search request");
        return std::nullopt;
    }
    made.rest = std::move(*pieces);
    return made;
}

std::optional<Format> Loader::format(const toml::node& node, std::string_view where, bool addressAllowed) {
    if (!node.is_string()) {
        error(node, std::string(where) + " must be a string");
        return std::nullopt;
    }
    const std::string& value = node.as_string()->get();
    Format pieces;
    std::string literal;
    const auto flush = [&] {
        if (!literal.empty()) {
            pieces.push_back({FormatPiece::Kind::Literal, ruleText(literal)});
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if ((c == '{' || c == '}') && i + 1 < value.size() && value[i + 1] == c) {
            literal += c;
            ++i;
            continue;
        }
        if (c == '}') {
            error(node, std::string(where) + ": a lone } (write }} for a brace)");
            return std::nullopt;
        }
        if (c != '{') {
            literal += c;
            continue;
        }
        const std::size_t close = value.find('}', i);
        const std::string name = close == std::string::npos ? "" : value.substr(i + 1, close - i - 1);
        static const std::map<std::string_view, FormatPiece::Kind> kNames = {
            {"label", FormatPiece::Kind::Label},
            {"group", FormatPiece::Kind::Group},
            {"n", FormatPiece::Kind::Number},
            {"address", FormatPiece::Kind::Address}};
        const auto kind = kNames.find(name);
        if (kind == kNames.end() || (kind->second == FormatPiece::Kind::Address && !addressAllowed) ||
            (kind->second == FormatPiece::Kind::Label && addressAllowed)) {
            error(node, std::string(where) + ": unknown placeholder {" + name +
                            "} (known: " + (addressAllowed ? "{address}" : "{label}") + ", {group}, {n})");
            return std::nullopt;
        }
        flush();
        pieces.push_back({kind->second, {}});
        i = close;
    }
    flush();
    return pieces;
}

void Loader::portal(const toml::table& root, Rule& rule) {
    const toml::table* portal = table(root, "portal", "the rule", true);
    if (portal == nullptr) {
        return;
    }
    checkKeys(*portal, {"id", "name", "encoding", "user_agent", "referer", "min_interval_ms"}, "[portal]");
    if (const auto id = string(*portal, "id", "[portal]", true)) {
        if (id->empty() || id->size() > 32 || !std::all_of(id->begin(), id->end(), isIdCharacter)) {
            error(*portal->get("id"), "id must be 1 to 32 of a-z, 0-9, _ and -");
        }
        rule.portal.id = *id;
    }
    if (const auto name = string(*portal, "name", "[portal]", true)) {
        if (name->empty() || name->size() > 200 || hasControlByte(*name)) {
            error(*portal->get("name"), "name must be 1 to 200 bytes without control bytes");
        }
        rule.portal.name = *name;
    }
    rule.portal.encoding = encoding(*portal, "encoding", "[portal]").value_or(Encoding::Utf8);
    gbk_ = rule.portal.encoding == Encoding::Gbk;
    if (const auto agent = string(*portal, "user_agent", "[portal]", false)) {
        if (hasControlByte(*agent) || agent->size() > 1000) {
            error(*portal->get("user_agent"),
                  "user_agent holds no control bytes (CR, LF) and at most 1000 bytes");
        }
        rule.portal.userAgent = *agent;
    }
    if (const toml::node* node = portal->get("min_interval_ms")) {
        const auto value = node->value<std::int64_t>();
        if (!node->is_integer() || !value || *value < 0 || *value > kMaxIntervalMs) {
            error(*node,
                  "min_interval_ms must be a whole number from 0 to " + std::to_string(kMaxIntervalMs));
        } else {
            rule.portal.minIntervalMs = static_cast<int>(*value);
        }
    }
}

void Loader::hosts(const toml::table& root, Rule& rule) {
    const toml::table* hosts = table(root, "hosts", "the rule", true);
    if (hosts == nullptr) {
        return;
    }
    if (hosts->empty() || hosts->size() > kMaxHosts) {
        error(*hosts, "[hosts] declares 1 to " + std::to_string(kMaxHosts) + " hosts");
    }
    for (auto&& [key, value] : *hosts) {
        const std::string name(key.str());
        if (name.empty() || name.size() > 32 ||
            !std::all_of(name.begin(), name.end(), [](char c) { return isIdCharacter(c) && c != '-'; }) ||
            kReservedHostNames.contains(name)) {
            error(key.source(), "host name \"" + name +
                                    "\" must be 1 to 32 of a-z, 0-9 and _ (not title, n, "
                                    "label, address or group)");
            continue;
        }
        if (!value.is_string() || !hosts::isHostAndPort(value.as_string()->get())) {
            error(value, "host " + name + R"( must be "host" or "host:port" (no scheme, path or user))");
            continue;
        }
        hosts_[name] = value.as_string()->get();
    }
    rule.hosts = hosts_;
}

void Loader::search(const toml::table& root, Rule& rule) {
    const toml::table* search = table(root, "search", "the rule", true);
    if (search == nullptr) {
        return;
    }
    checkKeys(*search, {"url", "method", "form", "title_encoding", "title_escape", "encoding"}, "[search]");
    if (const toml::node* node = search->get("url")) {
        if (auto made = url(*node, true)) {
            rule.search.url = std::move(*made);
        }
    } else {
        error(*search, "[search] needs url");
    }
    if (const auto method = string(*search, "method", "[search]", false)) {
        if (*method == "post") {
            rule.search.post = true;
        } else if (*method != "get") {
            error(*search->get("method"), R"(method must be "get" or "post")");
        }
    }
    if (const toml::node* node = search->get("form")) {
        const toml::table* form = node->as_table();
        if (form == nullptr) {
            error(*node, "form must be a table of strings");
        } else if (!rule.search.post) {
            error(*node, "form goes with method = \"post\"");
        } else {
            for (auto&& [key, value] : *form) {
                if (!value.is_string()) {
                    error(value, "form values must be strings");
                    continue;
                }
                if (auto pieces = titlePieces(value, value.as_string()->get())) {
                    rule.search.form.emplace_back(std::string(key.str()), std::move(*pieces));
                }
            }
        }
    }
    if (const toml::node* node = search->get("title_encoding")) {
        rule.search.titleEncoding = encoding(*search, "title_encoding", "[search]").value_or(Encoding::Utf8);
        (void)node;
    }
    if (const auto escape = string(*search, "title_escape", "[search]", false)) {
        if (*escape == "unreserved") {
            rule.search.keepUnreserved = true;
        } else if (*escape != "all") {
            error(*search->get("title_escape"), R"(title_escape must be "all" or "unreserved")");
        }
    }
    rule.search.pageEncoding = encoding(*search, "encoding", "[search]");
}

void Loader::results(const toml::table& root, Rule& rule) {
    const toml::table* results = table(root, "results", "the rule", true);
    if (results == nullptr) {
        return;
    }
    checkKeys(*results, {"section", "items", "title", "link", "poster"}, "[results]");
    rule.results.section = extractor(*results, "section", "results", false);
    rule.results.items = extractor(*results, "items", "results", false);
    rule.results.title = extractor(*results, "title", "results", false);
    if (auto link = extractor(*results, "link", "results", true)) {
        rule.results.link = std::move(*link);
    }
    rule.results.poster = extractor(*results, "poster", "results", false);
}

void Loader::eachTable(const toml::table& owner, std::string_view key, std::size_t least, std::size_t most,
                       const std::string& needs, std::string_view element,
                       const std::function<void(const toml::table&, std::size_t)>& each) {
    const toml::node* node = owner.get(key);
    const toml::array* array = node != nullptr ? node->as_array() : nullptr;
    if (array == nullptr || array->size() < least || array->size() > most) {
        error(node != nullptr ? node->source() : owner.source(), needs);
        return;
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        if (const toml::table* spec = array->get(i)->as_table()) {
            each(*spec, i);
        } else {
            error(*array->get(i), "each " + std::string(element) + " is a table");
        }
    }
}

void Loader::episodes(const toml::table& root, Rule& rule) {
    const toml::table* episodes = table(root, "episodes", "the rule", true);
    if (episodes == nullptr) {
        return;
    }
    checkKeys(*episodes, {"layouts"}, "[episodes]");
    const std::string needs =
        "[episodes] needs 1 to " + std::to_string(kMaxLayouts) + " [[episodes.layouts]]";
    eachTable(
        *episodes, "layouts", 1, kMaxLayouts, needs, "layout", [&](const toml::table& table, std::size_t i) {
            const toml::table* spec = &table;
            const std::string where = "[[episodes.layouts]] " + std::to_string(i + 1);
            checkKeys(*spec,
                      {"name", "section", "groups", "group_label", "items", "label", "address",
                       "label_format", "address_format", "resolve"},
                      where);
            Layout layout;
            layout.name = string(*spec, "name", where, false).value_or("layout " + std::to_string(i + 1));
            layout.section = extractor(*spec, "section", "layout", false);
            layout.groups = extractor(*spec, "groups", "layout", false);
            layout.groupLabel = extractor(*spec, "group_label", "layout", false);
            layout.items = extractor(*spec, "items", "layout", false);
            layout.label = extractor(*spec, "label", "layout", false);
            if (auto address = extractor(*spec, "address", "layout", true)) {
                layout.address = std::move(*address);
            }
            if (const toml::node* f = spec->get("label_format")) {
                if (auto made = format(*f, "label_format", false)) {
                    layout.labelFormat = std::move(*made);
                }
            }
            if (const toml::node* f = spec->get("address_format")) {
                if (auto made = format(*f, "address_format", true)) {
                    layout.addressFormat = std::move(*made);
                }
            }
            if (layout.groupLabel && !layout.groups) {
                error(*spec->get("group_label"), "group_label goes with groups");
            }
            layout.resolve = boolean(*spec, "resolve", where).value_or(true);
            rule.layouts.push_back(std::move(layout));
        });
}

void Loader::menu(const toml::table& root, Rule& rule) {
    const toml::table* menu = table(root, "menu", "the rule", false);
    if (menu == nullptr) {
        return;
    }
    checkKeys(*menu, {"lists"}, "[menu]");
    const std::string needs = "[menu] needs 0 to " + std::to_string(kMaxMenuLists) + " [[menu.lists]]";
    eachTable(*menu, "lists", 0, kMaxMenuLists, needs, "menu list",
              [&](const toml::table& table, std::size_t i) {
                  const toml::table* spec = &table;
                  const std::string where = "[[menu.lists]] " + std::to_string(i + 1);
                  checkKeys(*spec, {"group", "url", "titles", "encoding"}, where);
                  MenuList list;
                  if (const auto group = string(*spec, "group", where, true)) {
                      if (hasControlByte(*group)) {
                          error(*spec->get("group"), "group holds no control bytes");
                      }
                      list.group = ruleText(*group);
                  }
                  if (const toml::node* u = spec->get("url")) {
                      if (auto made = url(*u, false)) {
                          list.url = std::move(*made);
                      }
                  } else {
                      error(*spec, where + " needs url");
                  }
                  if (auto titles = extractor(*spec, "titles", "menu", true)) {
                      list.titles = std::move(*titles);
                  }
                  list.pageEncoding = encoding(*spec, "encoding", where);
                  rule.menu.push_back(std::move(list));
              });
}

LoadedRule Loader::load(std::string_view text) {
    if (text.size() > kMaxRuleBytes) {
        errors_.push_back(
            {file_, 1, 1, "a rule file is at most " + std::to_string(kMaxRuleBytes / 1024) + " KiB"});
        return {std::nullopt, errors_};
    }
    if (const auto deep = base::tomlNestedTooDeep(text, kMaxRuleNesting)) {
        errors_.push_back({file_, deep->line, deep->column,
                           "nested deeper than " + std::to_string(kMaxRuleNesting) + " levels"});
        return {std::nullopt, errors_};
    }
    toml::table root;
    try {
        root = toml::parse(text, file_);
    } catch (const toml::parse_error& failure) {
        error(failure.source(), std::string(failure.description()));
        return {std::nullopt, errors_};
    }
    Rule rule;
    rule.file = file_;
    checkKeys(root, {"format", "portal", "hosts", "search", "results", "episodes", "menu"}, "the rule");
    const toml::node* format = root.get("format");
    if (format == nullptr) {
        errors_.push_back({file_, 1, 1, "the rule needs format = " + std::to_string(kRuleFormat)});
        return {std::nullopt, errors_};
    }
    const auto number = format->value<std::int64_t>();
    if (!format->is_integer() || !number || *number < 1) {
        error(*format, "format must be a whole number (this Velmora reads format " +
                           std::to_string(kRuleFormat) + ")");
        return {std::nullopt, errors_};
    }
    if (*number > kRuleFormat) {
        // A newer format may mean anything; nothing else in the file is read.
        error(*format, "this rule needs format " + std::to_string(*number) + "; this Velmora reads format " +
                           std::to_string(kRuleFormat) + " (update Velmora)");
        return {std::nullopt, errors_};
    }
    portal(root, rule);
    hosts(root, rule);
    if (const toml::table* p = root["portal"].as_table()) {
        if (const toml::node* referer = p->get("referer")) {
            if (auto made = url(*referer, false)) {
                rule.portal.referer = std::move(*made);
            }
        }
    }
    search(root, rule);
    results(root, rule);
    episodes(root, rule);
    menu(root, rule);
    if (!errors_.empty()) {
        std::stable_sort(errors_.begin(), errors_.end(), [](const RuleError& a, const RuleError& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        return {std::nullopt, errors_};
    }
    return {std::move(rule), {}};
}

}  // namespace

LoadedRule loadRule(std::string_view text, const std::string& file) {
    return Loader(file).load(text);
}

LoadedRule loadRuleFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::error_code code;
    const auto status = std::filesystem::status(path, code);
    if (code || !std::filesystem::is_regular_file(status)) {
        return {std::nullopt, {{name, 1, 1, code ? "cannot read: " + code.message() : "not a regular file"}}};
    }
    const auto size = std::filesystem::file_size(path, code);
    if (code || size > kMaxRuleBytes) {
        return {std::nullopt,
                {{name, 1, 1,
                  code ? "cannot read: " + code.message()
                       : "a rule file is at most " + std::to_string(kMaxRuleBytes / 1024) + " KiB"}}};
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (!in && !in.eof()) {
        return {std::nullopt, {{name, 1, 1, "cannot read the file"}}};
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return loadRule(text, name);
}

}  // namespace velmora::rules
