#pragma once

// A loaded portal rule: what the rule file says, checked and compiled (markers in the rule's encoding,
// XPath and regular expressions compiled). docs/rules.md is the format's reference. A Rule is
// immutable once loaded and may be shared by threads.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/Extractor.h"
#include "text/Text.h"

namespace velmora::rules {

// The rule format this program reads; a file declaring a higher one is refused.
inline constexpr int kRuleFormat = 1;

enum class Encoding { Utf8, Gbk };

// A URL template, parsed at load: scheme, the host (a [hosts] name or a declared literal), and the rest
// with {title} where the title goes.
struct UrlTemplate {
    bool secure = false;
    std::string hostName;           // a [hosts] name; empty when literalHost is used
    std::string literalHost;        // a declared "host[:port]" written out
    std::vector<std::string> rest;  // literal pieces; between any two stands the title
    std::string source;             // as written
};

// A row format, parsed at load: literal pieces (in the rule's encoding) and placeholders.
struct FormatPiece {
    enum class Kind { Literal, Label, Group, Number, Address };
    Kind kind = Kind::Literal;
    Text literal;
};
using Format = std::vector<FormatPiece>;

struct PortalInfo {
    std::string id;
    std::string name;  // UTF-8, as written
    Encoding encoding = Encoding::Utf8;
    std::string userAgent;
    std::optional<UrlTemplate> referer;
    int minIntervalMs = 0;
};

struct SearchStep {
    UrlTemplate url;
    bool post = false;
    // Key and value, each as literal pieces with the title between any two, in file order.
    std::vector<std::pair<std::string, std::vector<std::string>>> form;
    Encoding titleEncoding = Encoding::Utf8;
    bool keepUnreserved = false;
    std::optional<Encoding> pageEncoding;
};

struct ResultsStep {
    // The first value cut from the answer; the other fields run on it (a narrow cut spares the HTML
    // parse of the rest of a large page). No value: no candidates.
    std::optional<Extractor> section;
    std::optional<Extractor> items;
    std::optional<Extractor> title;
    Extractor link;
    std::optional<Extractor> poster;
};

struct Layout {
    std::string name;
    std::optional<Extractor> section;
    std::optional<Extractor> groups;
    std::optional<Extractor> groupLabel;
    std::optional<Extractor> items;
    std::optional<Extractor> label;
    Extractor address;
    Format labelFormat{{FormatPiece::Kind::Label, {}}};
    Format addressFormat{{FormatPiece::Kind::Address, {}}};
    bool resolve = true;
};

struct MenuList {
    Text group;  // in the rule's encoding
    UrlTemplate url;
    Extractor titles;
    std::optional<Encoding> pageEncoding;
};

struct Rule {
    std::string file;  // where it was loaded from, for messages
    int format = kRuleFormat;
    PortalInfo portal;
    std::map<std::string, std::string> hosts;  // name -> "host[:port]"
    SearchStep search;
    ResultsStep results;
    std::vector<Layout> layouts;
    std::vector<MenuList> menu;
};

}  // namespace velmora::rules
