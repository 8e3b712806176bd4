// PageAgent's element queries through the DOM bridge on real Qt WebEngine pages: absolute addresses,
// the write that cuts a page down to one block, texts crossing as GBK, pages that try to tamper with the
// DOM API, and the number of round trips a walk costs.

#include <QSignalSpy>
#include <QTest>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "app/web/QtWindowSystem.h"
#include "page/PageAgent.h"
#include "support/StaticPages.h"

using velmora::Text;
using velmora::TextArray;
using velmora::app::HtmlView;
using velmora::app::QtWindowSystem;
using velmora::page::PageAgent;

namespace {

// Loads handwritten pages into an HtmlView and compares what PageAgent reads from them with exact
// texts, addresses and counts. load() publishes the HTML, waits for the view's documentComplete
// and then binds the agent to the view, which has to happen before the queries. The queries append
// to the arrays they are given and return how many elements this call found; after writeHtml()
// replaces the document, the same queries show what is left. The bridge's round-trip counter, read
// before and after a query, gives that query's cost.
constexpr int kLoadTimeoutMs = 20000;

using PageServer = velmora::testing::StaticPages;

// A search page: links and images outside the block, an img before an image input, the block last.
constexpr const char* kSearchPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>search</title></head><body>
<div class="nav"><a href="/top.html" name="top">Top</a><a>no target</a></div>
<img src="img/logo.png" width="30" height="40" id="logo">
<input type="text" name="kw"><input type="submit" value="go">
<input type="image" src="img/go.png" name="go" id="goid" title="Go">
<div class="b-mainpic"><a href="title/42.html" id="poster-link">海报</a><img src="poster/42.jpg" width="120" height="160" title="P"></div>
</body></html>)HTML";

// Has to match the block in kSearchPage character for character, since the agent's answer is
// compared with it exactly. Its addresses stay relative, as the page wrote them.
constexpr const char* kBlock = R"(<div class="b-mainpic"><a href="title/42.html" id="poster-link">海报</a>)"
                               R"(<img src="poster/42.jpg" width="120" height="160" title="P"></div>)";

}  // namespace

class WebPageQueriesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        windows_ = std::make_unique<QtWindowSystem>();
        top_ = std::make_unique<QWidget>();
        view_ = new HtmlView(*windows_, top_.get());
        top_->show();
        agent_ = std::make_unique<PageAgent>(*windows_);
    }
    void cleanup() {
        // The agent and the view were both given windows_, so it goes last; top_ deletes view_ as
        // its child.
        agent_.reset();
        top_.reset();
        windows_.reset();
    }

    void linksAndImagesComeBackAbsolute() {
        load("/dir/search.html", kSearchPage);
        // The entry already in targets must survive: getLinks() appends and returns 3 for this
        // call, while targets ends with 4.
        TextArray texts, targets{"earlier"}, names, ids;
        QCOMPARE(agent_->getLinks(texts, targets, names, ids), 3);
        // Against /dir/search.html, /top.html resolves to the root and title/42.html to
        // /dir/title/42.html. The anchor without href yields an empty entry instead of being
        // skipped, so each array still gains three.
        QCOMPARE(targets,
                 (TextArray{"earlier", server_.url("/top.html"), "", server_.url("/dir/title/42.html")}));
        QCOMPARE(texts, (TextArray{"Top", "no target", "\xBA\xA3\xB1\xA8"}));  // 海报 as GBK
        QCOMPARE(names, (TextArray{"top", "", ""}));
        QCOMPARE(ids, (TextArray{"", "", "poster-link"}));

        TextArray sources, widths, heights, imageNames, imageIds, titles;
        QCOMPARE(agent_->getImages(sources, widths, heights, imageNames, imageIds, titles), 3);
        // Image inputs come before img elements whatever their place in the page, so go.png
        // precedes logo.png; the text and submit inputs are not counted. Index 1 below is
        // therefore the logo and index 2 the poster.
        QCOMPARE(sources, (TextArray{server_.url("/dir/img/go.png"), server_.url("/dir/img/logo.png"),
                                     server_.url("/dir/poster/42.jpg")}));
        QCOMPARE(widths.at(1), Text("30"));
        QCOMPARE(heights.at(2), Text("160"));
        QCOMPARE(imageNames, (TextArray{"go", "", ""}));
        QCOMPARE(imageIds, (TextArray{"goid", "logo", ""}));
        QCOMPARE(titles, (TextArray{"Go", "", "P"}));
    }

    void writingTheBlockLeavesOnlyTheBlock() {
        load("/dir/search.html", kSearchPage);
        QSignalSpy complete(view_, &HtmlView::documentComplete);
        const Text block = agent_->getDivHtml("b-mainpic");
        QCOMPARE(block, Text(utf8ToGbkBlock()));

        agent_->writeHtml(block);
        TextArray texts, targets, names, ids;
        QCOMPARE(agent_->getLinks(texts, targets, names, ids), 1);
        // The written block still resolves against /dir/, so the write must leave the document's
        // base address as it was.
        QCOMPARE(targets, TextArray{server_.url("/dir/title/42.html")});
        TextArray sources, widths, heights, imageNames, imageIds, titles;
        QCOMPARE(agent_->getImages(sources, widths, heights, imageNames, imageIds, titles), 1);
        QCOMPARE(sources, TextArray{server_.url("/dir/poster/42.jpg")});
        QCOMPARE(agent_->getDivHtml("nav"), Text());

        // The written document stays put: the renderer has answered since, and nothing was raised.
        QVERIFY(view_->bridge().ping(5000));
        QCoreApplication::processEvents();
        QCOMPARE(complete.count(), 0);
        // The same bytes again: the GBK text has gone into the page and come back unchanged.
        QCOMPARE(agent_->getDivHtml("b-mainpic"), block);
    }

    void writingNothingEmptiesThePage() {
        load("/plain.html", "<html><body><a href='/x'>x</a><img src='/y.png'></body></html>");
        agent_->writeHtml("");
        TextArray a, b, c, d, e, f;
        // The page had one link and one image, so an empty text has to replace the document rather
        // than be ignored.
        QCOMPARE(agent_->getLinks(a, b, c, d), 0);
        QCOMPARE(agent_->getImages(a, b, c, d, e, f), 0);
    }

    // Page scripts run in the main world; the bridge's isolated world keeps the real DOM API.
    void pageScriptsCannotChangeWhatTheBridgeReports() {
        // An override that reached the bridge would show: the emptied lookups would give 0 links,
        // the href getter another address, and the disabled document.write could leave /real.html
        // in place.
        load("/tamper.html", R"HTML(<html><body>
<script>
  Element.prototype.getElementsByTagName = function () { return []; };
  Document.prototype.getElementsByTagName = function () { return []; };
  Object.defineProperty(HTMLAnchorElement.prototype, 'href', { get() { return 'http://evil.invalid/'; } });
  Array.from = function () { return []; };
  JSON.stringify = function () { return '[0]'; };
  window.__velmoraDom = { next: 1, snaps: null };
  globalThis.document.write = function () {};
</script>
<div class="b-mainpic"><a href="/real.html">real</a></div>
</body></html>)HTML");
        TextArray texts, targets, names, ids;
        QCOMPARE(agent_->getLinks(texts, targets, names, ids), 1);
        QCOMPARE(targets, TextArray{server_.url("/real.html")});
        agent_->writeHtml("<p><a href=\"/after.html\">after</a></p>");
        targets.clear();
        QCOMPARE(agent_->getLinks(texts, targets, names, ids), 1);
        QCOMPARE(targets, TextArray{server_.url("/after.html")});
    }

    // A walk costs one round trip per collection, whatever the number of elements; heavy properties
    // (outerHTML, very long texts) one each when read.
    void walksCostBoundedRoundTrips() {
        std::string page = "<html><body>";
        for (int i = 0; i < 300; ++i) {
            page += "<div class=\"item\"><a href=\"/t/" + std::to_string(i) + "\">t" + std::to_string(i) +
                    "</a></div>";
        }
        page += "<div class=\"b-mainpic\"><img src=\"/p.jpg\"></div></body></html>";
        load("/many.html", page);
        const velmora::app::DomBridge& bridge = view_->bridge();

        // Differences are taken because loading and binding may already have used round trips.
        int before = bridge.roundTrips();
        TextArray texts, targets, names, ids;
        QCOMPARE(agent_->getLinks(texts, targets, names, ids), 300);
        QCOMPARE(bridge.roundTrips() - before, 1);

        before = bridge.roundTrips();
        QCOMPARE(agent_->getDivHtml("b-mainpic"),
                 Text("<div class=\"b-mainpic\"><img src=\"/p.jpg\"></div>"));
        // One trip for the 301 divs and one for the outerHTML of the div that matched.
        QCOMPARE(bridge.roundTrips() - before, 2);

        before = bridge.roundTrips();
        TextArray a, b, c, d, e, f;
        QCOMPARE(agent_->getImages(a, b, c, d, e, f), 1);
        QCOMPARE(bridge.roundTrips() - before, 2);  // inputs, then img
    }

    // A text too long for the snapshot is read when asked, so a key still matches it exactly.
    void longTextsAreComparedInFull() {
        const std::string longText(20000, 'k');
        load("/long.html", "<html><body><div id='wrap'><div>" + longText +
                               "</div><div class='b-mainpic'>block</div></div></body></html>");
        // The wrap div comes first in the page and its text begins with the same 20000 characters
        // but goes on with the block's, so a match on a shortened text would return wrap instead
        // of the inner div.
        QCOMPARE(agent_->getDivHtml(longText), Text("<div>" + longText + "</div>"));
        QCOMPARE(agent_->getDivHtml("b-mainpic"), Text("<div class=\"b-mainpic\">block</div>"));
        // One trailing space must be enough to find nothing, so the key may not be trimmed.
        QCOMPARE(agent_->getDivHtml(longText + " "), Text());
    }

private:
    void load(const std::string& path, const std::string& html) {
        server_.set(path, html);
        // Listening starts before the address is set so the completion cannot be missed, and the
        // agent is bound after it, to the loaded document.
        QSignalSpy complete(view_, &HtmlView::documentComplete);
        view_->setAddress(QString::fromStdString(server_.url(path)));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        QVERIFY(agent_->bind(view_->handle()));
    }

    // The block as the agent should return it: the two characters take six bytes in UTF-8 and four
    // in GBK. They must occur in kBlock, or find() returns npos and replace() throws.
    static std::string utf8ToGbkBlock() {
        std::string block = kBlock;
        const std::string utf8 = "海报";
        block.replace(block.find(utf8), utf8.size(), "\xBA\xA3\xB1\xA8");
        return block;
    }

    PageServer server_;
    std::unique_ptr<QtWindowSystem> windows_;
    std::unique_ptr<QWidget> top_;
    HtmlView* view_ = nullptr;
    std::unique_ptr<PageAgent> agent_;
};

QTEST_MAIN(WebPageQueriesTest)
#include "web_page_queries_test.moc"
