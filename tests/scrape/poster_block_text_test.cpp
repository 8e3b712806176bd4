// The search page's poster block read from the page's text: the block found by its class or id, its
// last link and last image made absolute, other schemes skipped, and nothing outside the block taken.

#include <gtest/gtest.h>

#include "scrape/PosterBlockText.h"

namespace velmora::scrape {
namespace {

// The port must reappear in every address resolved against this page, and the path and query must
// not.
constexpr const char* kSearch = "http://portal.example:8080/index.php?kw=%61";

TEST(PosterBlockText, FindsTheBlocksLastLinkAndImage) {
    struct Case {
        const char* name;
        const char* html;
        const char* title;
        const char* poster;
    };
    // The first row has links before, inside and after the block, and only the last one inside
    // counts. A class must match as a whole, so "b-mainpic wide" finds nothing. A link in a tag
    // that never closes is dropped even though its href is complete.
    const Case cases[] = {
        {"the portal's block",
         "<div class=\"b-search\"><a href=\"/x.html\">x</a></div>\r\n<div class=\"b-mainpic\">\r\n"
         "<a href=\"/tv/a.html\" class=\"g-playicon\"><img src=\"/poster/a.png\" /></a>\r\n"
         "<a href=\"/tv/b.html\" class=\"title\">B</a>\r\n</div><a href=\"/after.html\">z</a>",
         "http://portal.example:8080/tv/b.html", "http://portal.example:8080/poster/a.png"},
        {"by id, single quotes, upper-case tags",
         "<DIV id='b-mainpic'><A HREF='/t.html'><IMG SRC='p.png'></A></DIV>",
         "http://portal.example:8080/t.html", "http://portal.example:8080/p.png"},
        {"a nested div stays inside",
         "<div class=\"b-mainpic\"><div><a href=\"/in.html\">i</a></div><a href=\"/last.html\">l</a></div>"
         "<a href=\"/out.html\">o</a>",
         "http://portal.example:8080/last.html", ""},
        {"absolute and scheme-relative",
         "<div class=\"b-mainpic\"><img src=\"//img.example/p.png\"><a "
         "href=\"https://b.example/t?a=1&amp;b=2\">"
         "</a></div>",
         "https://b.example/t?a=1&b=2", "http://img.example/p.png"},
        {"a script link is no address",
         "<div class=\"b-mainpic\"><a href=\"javascript:alert(1)\">x</a></div>", "", ""},
        {"a longer class is not the block", "<div class=\"b-mainpic wide\"><a href=\"/t.html\">x</a></div>",
         "", ""},
        {"no block", "<div class=\"b-empty\"><p>none</p></div>", "", ""},
        {"an unclosed tag ends the walk", "<div class=\"b-mainpic\"><a href=\"/t.html\"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PosterBlock block = posterBlockInPage(c.html, kSearch);
        // Link and image are found independently: a block without an image still gives its title
        // address, with an empty poster address.
        EXPECT_EQ(block.titleAddress, c.title);
        EXPECT_EQ(block.posterAddress, c.poster);
        // The flag must be set exactly when a title address was found. The conversion to
        // std::string makes this a comparison of text, not of pointers.
        EXPECT_EQ(block.ownTitle, std::string(c.title) != "");
    }
}

TEST(PosterBlockText, ResolvesAgainstTheSearchPage) {
    struct Case {
        const char* base;
        const char* value;
        const char* resolved;
    };
    // A relative value replaces the last path segment, so "c.html" against "/a/b.php?x=1" gives
    // "/a/c.html". A base without a path gets a slash, "//g/c" takes only the base's scheme, and a
    // full address is returned with its case unchanged. A data address or an ftp base gives an
    // empty result, and spaces around the value are dropped.
    const Case cases[] = {
        {"http://h/a/b.php?x=1", "c.html", "http://h/a/c.html"},
        {"http://h/a/b.php?x=1", "/c.html", "http://h/c.html"},
        {"http://h", "c.html", "http://h/c.html"},
        {"https://h/a/", "//g/c", "https://g/c"},
        {"http://h/", "HTTP://G/c", "HTTP://G/c"},
        {"http://h/", "data:image/png;base64,AA", ""},
        {"ftp://h/", "/c", ""},
        {"http://h/a", "  /c  ", "http://h/c"},
    };
    for (const Case& c : cases) {
        // The trace joins base and value because these rows have no name to tell which one failed.
        SCOPED_TRACE(std::string(c.base) + " + " + c.value);
        EXPECT_EQ(resolveAddress(c.base, c.value), c.resolved);
    }
}

}  // namespace
}  // namespace velmora::scrape
