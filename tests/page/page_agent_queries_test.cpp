/*
 * Checks the queries a bound PageAgent runs on its page: finding a div by key, collecting links,
 * images and inputs into parallel arrays, and writing markup. A test loads a list of fake
 * elements, which binds the agent to a new fake document, and then compares counts and arrays with
 * what the elements hold. The document logs accesses and writes, so their exact order can be
 * checked as well. The arrays belong to the caller: queries append to them and leave older entries
 * in place.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page/FakeDom.h"
#include "page/FakeWindows.h"
#include "page/PageAgent.h"

namespace velmora::page {
namespace {

using testing::FakeDocument;
using testing::FakeElement;
using testing::FakeWindows;
using testing::Properties;

// An agent bound to a fake document through a one-window tree.
class QueryTest : public ::testing::Test {
protected:
    // Can be called repeatedly within a test: the window tree is rebuilt and the agent binds
    // again, which replaces the document it held.
    void load(std::vector<FakeElement> elements, bool hasBody = true) {
        document = std::make_shared<FakeDocument>(std::move(elements), hasBody);
        windows.windows.clear();
        windows.add(1, 0, "Internet Explorer_Server");
        windows.windows[1].document = [this] { return document; };
        // A failure here leaves only load(); the calling test goes on, although it already counts
        // as failed.
        ASSERT_TRUE(agent.bind(1));
        // Removes anything logged so far, so that the log starts with the first access of the
        // query under test.
        document->log().steps.clear();
    }

    FakeWindows windows;
    // Declared after windows because it is built on it; it is also destroyed first.
    PageAgent agent{windows};
    std::shared_ptr<FakeDocument> document;
};

// An href or innerText entry in more is overwritten by the first two arguments, so more serves for
// additional properties such as name and id.
FakeElement anchor(const char* href, const char* text, Properties more = {}) {
    more["href"] = Text(href);
    more["innerText"] = Text(text);
    return {"a", std::move(more)};
}

FakeElement div(Properties properties) {
    return {"div", std::move(properties)};
}

TEST_F(QueryTest, WalkReadsLengthOnceAndVisitsItemsInOrder) {
    load({div({{"className", Text("x")}}), div({{"id", Text("k")}, {"outerHTML", Text("<div id=k>")}})});
    EXPECT_EQ(agent.getDivHtml("k"), "<div id=k>");
    // The first div is compared on all five keys before the second is fetched. On the second, the
    // hit on .id makes reading .title unnecessary, and only then is the markup read.
    const std::vector<std::string> expected = {
        "body",      "all",        "tags(div)",  "length",  //
        "item(0)",   ".className", ".innerText", ".name",  ".id", ".title",
        "item(1)",   ".className", ".innerText", ".name",  ".id",  // stops at the first equal property
        ".outerHTML"};
    EXPECT_EQ(document->log().steps, expected);
}

TEST_F(QueryTest, QueriesOnNoDocumentOrNoBodyFindNothing) {
    // The entry in a makes an array that was left alone distinguishable from one that was cleared.
    TextArray a{"kept"}, b, c, d, e, f;
    {
        FakeWindows empty;
        PageAgent unbound(empty);
        EXPECT_EQ(unbound.findDiv(""), nullptr);
        EXPECT_EQ(unbound.getDivHtml(""), "");
        // There is no result to compare; the call only has to return although no document can take
        // the text.
        unbound.writeHtml("<p>");
        EXPECT_EQ(unbound.getLinks(a, b, c, d), 0);
        EXPECT_EQ(unbound.getImages(a, b, c, d, e, f), 0);
    }
    load({anchor("http://h/", "t"), div({})}, /*hasBody=*/false);
    // The elements include an anchor and a div, so the empty results come from the missing body
    // alone.
    EXPECT_EQ(agent.findDiv(""), nullptr);
    EXPECT_EQ(agent.getLinks(a, b, c, d), 0);
    EXPECT_EQ(agent.getImages(a, b, c, d, e, f), 0);
    EXPECT_EQ(a, TextArray{"kept"});
    EXPECT_TRUE(b.empty() && c.empty() && d.empty() && e.empty() && f.empty());
}

TEST_F(QueryTest, LinksAppendAlignedAndNeverClear) {
    load({anchor("http://h/1", "one", {{"name", Text("n1")}, {"id", Text("i1")}}),
          anchor("http://h/2", "two")});
    // Alignment concerns the entries one call adds. Arrays that start with different lengths keep
    // that offset: targets ends with five entries and names with four, while each call reports 2.
    TextArray texts{"old text"}, targets{"old target"}, names, ids;
    EXPECT_EQ(agent.getLinks(texts, targets, names, ids), 2);
    EXPECT_EQ(agent.getLinks(texts, targets, names, ids), 2);  // a second call appends everything again

    EXPECT_EQ(targets, (TextArray{"old target", "http://h/1", "http://h/2", "http://h/1", "http://h/2"}));
    EXPECT_EQ(texts, (TextArray{"old text", "one", "two", "one", "two"}));
    EXPECT_EQ(names, (TextArray{"n1", "", "n1", ""}));
    EXPECT_EQ(ids, (TextArray{"i1", "", "i1", ""}));

    // collectAnchors takes the targets first.
    TextArray t2, x2, n2, i2;
    // Targets come first and texts second, the reverse of getLinks. All four parameters have the
    // same type, so the compiler does not notice a mix-up.
    EXPECT_EQ(agent.collectAnchors(t2, x2, n2, i2), 2);
    EXPECT_EQ(t2, (TextArray{"http://h/1", "http://h/2"}));
}

TEST_F(QueryTest, PageWithoutLinksKeepsEarlierEntries) {
    load({div({})});
    TextArray texts, targets{"http://earlier/"}, names, ids;
    EXPECT_EQ(agent.getLinks(texts, targets, names, ids), 0);
    EXPECT_EQ(targets, TextArray{"http://earlier/"});
}

TEST_F(QueryTest, AnElementThatCannotBeReadStillAddsAlignedEmptyEntries) {
    load({anchor("http://h/1", "one"), anchor("http://h/2", "two"), anchor("http://h/3", "three")});
    // The collection still counts three anchors, but the one at index 1 can no longer be read. It
    // gets a blank in each array; leaving it out would move the third link to the index of the
    // second.
    document->dropItem("a", 1);
    TextArray texts, targets, names, ids;
    EXPECT_EQ(agent.getLinks(texts, targets, names, ids), 3);
    EXPECT_EQ(targets, (TextArray{"http://h/1", "", "http://h/3"}));
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(QueryTest, ImagesListImageInputsFirstThenImgElements) {
    const auto input = [](const char* type, const char* src) {
        return FakeElement{"input", {{"type", Text(type)}, {"src", Text(src)}}};
    };
    // The first img stands before the inputs on the page, so the expected order can only come from
    // the query, which handles inputs before img elements.
    load({
        FakeElement{"img",
                    {{"src", Text("http://h/img1.jpg")},
                     {"width", 120.0},
                     {"height", 12.5},
                     {"title", Text("poster")}}},
        input("text", "http://h/text.png"),
        input("image", "http://h/button.png"),
        input("submit", "http://h/submit.png"),
        FakeElement{"img", {{"src", Text("http://h/img2.jpg")}, {"id", Text("second")}}},
        input("", "http://h/untyped.png"),
    });
    TextArray sources{"earlier"}, widths, heights, names, ids, titles;
    // One image input and two img elements. The text and submit inputs have a src too but do not
    // count, nor does the input with an empty type, although an empty text is trivially contained
    // in any other.
    EXPECT_EQ(agent.getImages(sources, widths, heights, names, ids, titles), 3);
    EXPECT_EQ(sources,
              (TextArray{"earlier", "http://h/button.png", "http://h/img1.jpg", "http://h/img2.jpg"}));
    // Numbers turn into text without needless decimals: 120.0 gives 120 and 12.5 stays as it is. A
    // missing property gives an empty entry, which keeps the arrays in step.
    EXPECT_EQ(widths, (TextArray{"", "120", ""}));
    EXPECT_EQ(heights, (TextArray{"", "12.5", ""}));
    EXPECT_EQ(names, (TextArray{"", "", ""}));
    EXPECT_EQ(ids, (TextArray{"", "", "second"}));
    EXPECT_EQ(titles, (TextArray{"", "poster", ""}));
}

TEST_F(QueryTest, InputTypeIsSearchedWithinTheFilterAndImgOnlyForImageFilters) {
    load({FakeElement{"input", {{"type", Text("text")}}}, FakeElement{"input", {{"type", Text("image")}}},
          FakeElement{"img", {}}});
    // The input's type is looked up inside the filter, not the reverse. The filter textimage
    // contains both text and image, which gives two inputs plus the img, 3 in all. The filter ext
    // does not contain text, so it gives 0. Image gives 0 because letter case counts.
    struct Case {
        const char* filter;
        int expected;
    } cases[] = {{"image", 2}, {"text", 1}, {"textimage", 3}, {"Image", 0}, {"", 0}, {"ext", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        TextArray s, w, h, n, i, t;
        EXPECT_EQ(agent.collectInputs(c.filter, s, w, h, n, i, t), c.expected);
        EXPECT_EQ(s.size(), static_cast<std::size_t>(c.expected));
    }
}

TEST_F(QueryTest, FindDivMatchesAnyOfFiveKeyPropertiesExactly) {
    struct Case {
        const char* label;
        const char* property;
        Text value;
        bool matches;
    } cases[] = {
        {"className", "className", "b-mainpic", true},
        {"whole innerText", "innerText", "b-mainpic", true},
        {"name", "name", "b-mainpic", true},
        {"id", "id", "b-mainpic", true},
        {"title", "title", "b-mainpic", true},
        {"letter case", "className", "B-mainpic", false},
        {"leading space", "id", " b-mainpic", false},
        {"trailing space", "innerText", "b-mainpic ", false},
        {"part of a longer value", "className", "b-mainpic wide", false},
        {"outerHTML is not a key", "outerHTML", "b-mainpic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first div does not match, so a hit also shows that the walk continues past a
        // mismatch.
        load({div({{"id", Text("other")}}),
              div({{c.property, c.value}, {"outerHTML", Text("<div>block</div>")}})});
        EXPECT_EQ(agent.findDiv("b-mainpic") != nullptr, c.matches);
        // Without a match the markup is the empty text, not an error.
        EXPECT_EQ(agent.getDivHtml("b-mainpic"), c.matches ? "<div>block</div>" : "");
    }
}

TEST_F(QueryTest, FirstMatchingDivInDocumentOrderWins) {
    // The p carries the key but is not a div and is no candidate. Among the divs, page order
    // decides and not the order of the keys: the first matches only by innerText, which is
    // compared after className, and still wins over the later className match.
    load({
        FakeElement{"p", {{"className", Text("b-mainpic")}, {"outerHTML", Text("<p>")}}},
        div({{"innerText", Text("b-mainpic")}, {"outerHTML", Text("<div>first</div>")}}),
        div({{"className", Text("b-mainpic")}, {"outerHTML", Text("<div>second</div>")}}),
    });
    EXPECT_EQ(agent.getDivHtml("b-mainpic"), "<div>first</div>");
}

TEST_F(QueryTest, WriteHandsTheMarkupToTheDocument) {
    load({});
    agent.writeHtml("<div class=\"b-mainpic\"></div>");
    // Empty markup is handed on like any other text and not skipped.
    agent.writeHtml("");
    EXPECT_EQ(document->log().writes, (TextArray{"<div class=\"b-mainpic\"></div>", ""}));
}

}  // namespace
}  // namespace velmora::page
