// The four extractors on small pages, and layouts built from them: sections, groups, items, formats,
// relative addresses. Expected values are written out.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rules/Address.h"
#include "rules/Extraction.h"
#include "rules/Extractor.h"
#include "rules/RuleLoader.h"
#include "text/CodePage.h"

namespace velmora::rules {
namespace {

Extractor make(ExtractorKind kind, const std::string& source, ExtractorOptions options = {},
               bool gbk = false) {
    std::string error;
    std::optional<Extractor> made;
    switch (kind) {
        case ExtractorKind::XPath:
            made = Extractor::xpath(source, options, gbk, error);
            break;
        case ExtractorKind::Regex:
            made = Extractor::regex(source, options, gbk, error);
            break;
        case ExtractorKind::Json:
            made = Extractor::json(source, options, gbk, error);
            break;
        case ExtractorKind::Between:
            break;
    }
    EXPECT_TRUE(made) << error;
    return made.value_or(Extractor());
}

struct ExtractCase {
    const char* name;
    Extractor extractor;
    std::string page;
    TextArray values;
    std::string reason;  // expected when values is empty
};

TEST(Extractors, EachFindsItsValuesOrSaysWhyNot) {
    const std::string html =
        "<html><body><ul class='r'><li><a href='/t/1'>One &amp; only</a></li>"
        "<li><a href='/t/2'>Two</a></li></ul><p>x</p></body></html>";
    const ExtractCase cases[] = {
        {"between: the first value, across lines",
         Extractor::between("<b>", "</b>", {}, false),
         "<b>a\nb</b><b>c</b>",
         {"a\nb"},
         ""},
        {"between: all, one line each",
         Extractor::between("<b>", "</b>", {.all = true}, false),
         "<b>a\nb</b><b>c</b>",
         {"c"},
         ""},
        {"between: adjacent markers give nothing",
         Extractor::between("<b>", "</b>", {}, false),
         "<b></b>",
         {},
         "the markers are adjacent (nothing between them)"},
        {"between: no left marker",
         Extractor::between("<i>", "</i>", {}, false),
         "<b>a</b>",
         {},
         "left marker not found"},
        {"between: no right marker",
         Extractor::between("<b>", "</i>", {}, false),
         "<b>a</b>",
         {},
         "right marker not found after the left one"},
        {"between: last",
         Extractor::between("[", "]", {.last = true, .all = true}, false),
         "[1][2][3]",
         {"3"},
         ""},
        {"between: trim",
         Extractor::between("(", ")", {.all = true, .trim = true}, false),
         "( a )(\tb\r)",
         {"a", "b"},
         ""},
        {"xpath: attributes in document order",
         make(ExtractorKind::XPath, "//ul[@class='r']//a/@href"),
         html,
         {"/t/1", "/t/2"},
         ""},
        {"xpath: text with entities decoded",
         make(ExtractorKind::XPath, "//a"),
         html,
         {"One & only", "Two"},
         ""},
        {"xpath: a string result", make(ExtractorKind::XPath, "string(//p)"), html, {"x"}, ""},
        {"xpath: a count", make(ExtractorKind::XPath, "count(//li)"), html, {"2"}, ""},
        {"xpath: no node", make(ExtractorKind::XPath, "//table"), html, {}, "XPath matched zero nodes"},
        {"xpath: broken markup is recovered",
         make(ExtractorKind::XPath, "//a/@href"),
         "<div><a href=x>y<div",
         {"x"},
         ""},
        {"regex: the value group",
         make(ExtractorKind::Regex, "href='(?<value>[^']+)'"),
         html,
         {"/t/1", "/t/2"},
         ""},
        {"regex: a named group",
         make(ExtractorKind::Regex, "<a href='(?<u>[^']+)'>(?<t>[^<]+)", {.group = "t"}),
         html,
         {"One &amp; only", "Two"},
         ""},
        {"regex: the whole match", make(ExtractorKind::Regex, "[0-9]+"), "a1b22c333", {"1", "22", "333"}, ""},
        {"regex: empty matches advance", make(ExtractorKind::Regex, "x*"), "axxb", {"", "xx", "", ""}, ""},
        {"regex: no match", make(ExtractorKind::Regex, "z"), "abc", {}, "regex matched nothing"},
        {"regex: UTF-8 characters",
         make(ExtractorKind::Regex, "第(?<value>.)集"),
         "第一集第二集",
         {"一", "二"},
         ""},
        {"json: array elements",
         make(ExtractorKind::Json, "/r"),
         R"({"r": ["a", 2, true, null]})",
         {"a", "2", "true"},
         ""},
        {"json: a member", make(ExtractorKind::Json, "/a/b"), R"({"a": {"b": "c"}})", {"c"}, ""},
        {"json: a missing member",
         make(ExtractorKind::Json, "/a/x"),
         R"({"a": {"b": "c"}})",
         {},
         "JSON pointer /a/x not found"},
        {"json: not JSON", make(ExtractorKind::Json, "/a"), "<html>", {}, "the text is not JSON"},
        {"json: too deep",
         make(ExtractorKind::Json, "/a"),
         std::string(300, '[') + std::string(300, ']'),
         {},
         "JSON nested deeper than 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = c.extractor.apply(Scope::ofText(c.page, false));
        EXPECT_EQ(textsOf(found.values), c.values);
        if (c.values.empty()) {
            EXPECT_EQ(found.reason, c.reason);
        }
    }
}

// A GBK page declaring gb2312 in its meta element: XPath reads it as the GBK text it is, and gives GBK.
TEST(Extractors, XPathOnGbkTextIgnoresTheMetaCharset) {
    const Text page = "<html><head><meta charset=\"gb2312\"></head><body><h1>" + text::utf8ToGbk("白鹭") +
                      "</h1></body></html>";
    const Found found = make(ExtractorKind::XPath, "string(//h1)", {}, true).apply(Scope::ofText(page, true));
    EXPECT_EQ(textsOf(found.values), TextArray{text::utf8ToGbk("白鹭")});
}

TEST(Extractors, WrongExpressionsAreRefusedWithTheirMessages) {
    std::string error;
    EXPECT_FALSE(Extractor::json("a/b", {}, false, error));
    EXPECT_EQ(error.rfind("json pointer is not well formed: ", 0), 0U) << error;
    EXPECT_FALSE(Extractor::regex("(?<v", {}, false, error));
    EXPECT_EQ(error,
              "regex does not compile at offset 4: syntax error in subpattern name (missing terminator?)");
}

const char* kLayoutRule = R"~(format = 1
[portal]
id = "x"
name = "X"
[hosts]
site = "site.test"
[search]
url = "http://{site}/s?q={title}"
[results]
items = { xpath = "//div[@class='hit']" }
title = { xpath = "string(h2)" }
link = { xpath = "a/@href" }
poster = { xpath = "img/@src" }
[[episodes.layouts]]
name = "grouped"
groups = { xpath = "//section" }
group_label = { xpath = "string(h3)" }
items = { xpath = ".//li" }
label = { xpath = "string(a)", trim = true }
address = { xpath = "a/@href" }
label_format = "{group} {label} ({n})"
[[episodes.layouts]]
name = "json"
section = { regex = "data = (?<value>\\{.*\\});" }
items = { json = "/eps" }
label = { json = "/t" }
address = { json = "/u" }
address_format = "/play?u={address}"
)~";

TEST(Layouts, GroupsItemsAndFormatsMakeTheRows) {
    const LoadedRule loaded = loadRule(kLayoutRule, "layout.toml");
    ASSERT_TRUE(loaded.rule) << loaded.errors.front().located();
    const std::string page =
        "<section><h3>Line A</h3><ul><li><a href='e1.html'> Ep 1 </a></li><li><a>no address</a></li>"
        "<li><a href='/e2.html'>Ep 2</a></li></ul></section>"
        "<section><h3>Line B</h3><ul><li><a href='http://other.test/e1'>Ep 1</a></li></ul></section>";
    const EpisodeResult result = readEpisodes(*loaded.rule, page, "http://site.test/title/9.html");
    EXPECT_EQ(result.matchedLayout, 0);
    EXPECT_EQ(result.rows, (std::vector<EpisodeRow>{
                               {"Line A Ep 1 (1)", "http://site.test/title/e1.html"},
                               {"Line A Ep 2 (2)", "http://site.test/e2.html"},
                               {"Line B Ep 1 (3)", "http://other.test/e1"},
                           }));

    const std::string script =
        "<script>var data = {\"eps\": [{\"t\": \"第1集\", \"u\": \"a b\"}, {\"t\": \"x\"}]};"
        "</script>";
    const EpisodeResult fromJson = readEpisodes(*loaded.rule, script, "http://site.test/t", Tracing::On);
    EXPECT_EQ(fromJson.matchedLayout, 1);
    EXPECT_EQ(fromJson.rows, (std::vector<EpisodeRow>{{"第1集", "http://site.test/play?u=a%20b"}}));
    ASSERT_EQ(fromJson.layouts.size(), 2U);
    EXPECT_FALSE(fromJson.layouts[0].matched);
    EXPECT_EQ(fromJson.layouts[0].fields[0].field, "groups");
    EXPECT_EQ(fromJson.layouts[0].fields[0].reason, "XPath matched zero nodes");
}

TEST(Layouts, ResultsResolveAgainstTheAnswer) {
    const LoadedRule loaded = loadRule(kLayoutRule, "layout.toml");
    ASSERT_TRUE(loaded.rule);
    const std::string page =
        "<div class='hit'><h2>A</h2><a href='/t/1'>x</a><img src='p/1.jpg'></div>"
        "<div class='hit'><h2>B</h2></div>"
        "<div class='hit'><h2>C</h2><a href='t/3'>x</a></div>";
    const ResultsResult results = readResults(*loaded.rule, page, "http://site.test/s/q");
    ASSERT_EQ(results.candidates.size(), 2U);
    EXPECT_EQ(results.candidates[0].title, "A");
    EXPECT_EQ(results.candidates[0].link, "http://site.test/t/1");
    EXPECT_EQ(results.candidates[0].poster, "http://site.test/s/p/1.jpg");
    EXPECT_EQ(results.candidates[1].title, "C");
    EXPECT_EQ(results.candidates[1].link, "http://site.test/s/t/3");
    EXPECT_EQ(results.candidates[1].poster, "");
}

// A results section: the fields run on the cut only, and a cut that is not there gives no candidates.
TEST(Layouts, ResultsRunOnTheirSection) {
    std::string text = kLayoutRule;
    const std::string at = "[results]\n";
    text.insert(text.find(at) + at.size(), "section = { between = [\"<main>\", \"</main>\"] }\n");
    const LoadedRule loaded = loadRule(text, "section.toml");
    ASSERT_TRUE(loaded.rule) << loaded.errors.front().located();
    const std::string hit = "<div class='hit'><h2>In</h2><a href='/t/2'>x</a></div>";
    const std::string outside = "<div class='hit'><h2>Out</h2><a href='/t/1'>x</a></div>";
    const ResultsResult cut =
        readResults(*loaded.rule, outside + "<main>" + hit + "</main>" + outside, "http://site.test/s");
    ASSERT_EQ(cut.candidates.size(), 1U);
    EXPECT_EQ(cut.candidates[0].title, "In");
    EXPECT_EQ(cut.candidates[0].link, "http://site.test/t/2");

    const ResultsResult none = readResults(*loaded.rule, outside, "http://site.test/s", Tracing::On);
    EXPECT_TRUE(none.candidates.empty());
    ASSERT_EQ(none.fields.size(), 1U);
    EXPECT_EQ(none.fields[0].field, "section");
    EXPECT_EQ(none.fields[0].reason, "left marker not found");
}

}  // namespace
}  // namespace velmora::rules

namespace velmora::rules {
namespace {

// RFC 3986's reference resolution examples (5.4.1, 5.4.2) and the byte escaping of a browser.
TEST(Addresses, ResolveAsTheStandardSays) {
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {";x", "http://a/b/c/;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {"./../g", "http://a/b/g"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"https://x.test/a b", "https://x.test/a%20b"},
        {"/\xE4\xB8\x80", "http://a/%E4%B8%80"},
    };
    for (const auto& [ref, expected] : cases) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(resolveAddress(base, ref).value_or("(none)"), expected);
    }
    EXPECT_FALSE(resolveAddress("no-scheme", "g"));
}

}  // namespace
}  // namespace velmora::rules
