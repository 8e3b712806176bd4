// A search's completion on a real Qt WebEngine loader view: a search page from loopback is cut down to
// its poster block, the block's links and images are appended to the shared arrays, the poster is
// downloaded and the worker chain fetches the last link.

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "app/web/QtWindowSystem.h"
#include "page/PageAgent.h"
#include "scrape/AppState.h"
#include "session/Session.h"
#include "support/StaticPages.h"

using velmora::ByteBuffer;
using velmora::Text;
using velmora::TextArray;
using velmora::app::HtmlView;
using velmora::app::QtWindowSystem;
using namespace std::chrono_literals;

namespace {

// Runs whole searches against locally served pages and checks what the session leaves behind.
// search() publishes a page, begins a search and points a hidden HtmlView at it; the view's
// documentComplete then calls Session::completeSearch through the connection made in init(). The
// session's page fetch and poster download are replaced by lambdas that log each address in a
// shared Recorder, and a RecordingPoster logs the images it is handed. Because search() waits for
// the workers to go idle, the tests can compare the recorder and the session's shared arrays
// straight afterwards.
constexpr int kLoadTimeoutMs = 20000;

using PageServer = velmora::testing::StaticPages;

// What the workers and the poster download asked for; the fetches return nothing, so every worker
// of the chain runs and each fetches the same address.
struct Recorder {
    // Guards the lists below while the session's callbacks fill them; the tests also read and
    // clear them without it, but after search() has waited for idle workers.
    std::mutex mutex;
    std::vector<Text> fetches;
    std::vector<Text> downloads;
    std::vector<ByteBuffer> shown;

    // Hands out a copy made under the lock, so a caller can loop over it without holding the
    // mutex.
    std::vector<Text> fetched() {
        std::lock_guard lock(mutex);
        return fetches;
    }
};

class RecordingPoster : public velmora::scrape::PosterSink {
public:
    explicit RecordingPoster(std::shared_ptr<Recorder> recorder) : recorder_(std::move(recorder)) {}
    void showPoster(const ByteBuffer& image) override {
        std::lock_guard lock(recorder_->mutex);
        recorder_->shown.push_back(image);
    }

private:
    std::shared_ptr<Recorder> recorder_;
};

// Surrounds the block with two links and an image that must not be collected. With an empty block
// the page still has those, so finding nothing cannot come from an empty page.
std::string searchPage(const std::string& block) {
    return "<html><head><meta charset='utf-8'></head><body><div class='nav'><a href='/elsewhere.html'>x</a>"
           "<img src='/logo.png'></div>" +
           block + "<div class='footer'><a href='/about.html'>about</a></div></body></html>";
}

}  // namespace

class WebLoaderCompletionTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        windows_ = std::make_unique<QtWindowSystem>();
        top_ = std::make_unique<QWidget>();
        loader_ = new HtmlView(*windows_, top_.get());
        loader_->hide();  // the loader view is never shown
        top_->show();

        recorder_ = std::make_shared<Recorder>();
        velmora::session::SessionOptions options;
        options.windows = windows_.get();
        options.network.fetchPage = [recorder = recorder_](const Text& address, velmora::http::CancelToken&) {
            std::lock_guard lock(recorder->mutex);
            recorder->fetches.push_back(address);
            return velmora::scrape::FetchedPage();
        };
        options.network.downloadPoster = [recorder = recorder_](const Text& address) {
            std::lock_guard lock(recorder->mutex);
            recorder->downloads.push_back(address);
            return ByteBuffer{'P', 'N', 'G'};
        };
        session_ = std::make_unique<velmora::session::Session>(std::move(options));
        session_->attach({.poster = std::make_shared<RecordingPoster>(recorder_)});
        state_ = &session_->state();
        connect(loader_, &HtmlView::documentComplete, this,
                [this] { session_->completeSearch(loader_->handle()); });
    }

    void cleanup() {
        // The session goes first because it borrows windows_, then top_, which deletes the loader
        // as its child, and last the window system both were given. loader_ and state_ dangle
        // until the next init().
        session_.reset();
        top_.reset();
        windows_.reset();
    }

    void blockWithOneLinkAndOneImage() {
        search("/s1.html", searchPage("<div class='b-mainpic'><a href='/title/1.html'>"
                                      "<img src='/poster/1.jpg'></a></div>"));
        QCOMPARE(state_->g_pageLinks.copy(), TextArray{server_.url("/title/1.html")});
        QCOMPARE(state_->g_pageImages.copy(), TextArray{server_.url("/poster/1.jpg")});
        QCOMPARE(recorder_->downloads, std::vector<Text>{server_.url("/poster/1.jpg")});
        QCOMPARE(recorder_->shown, std::vector<ByteBuffer>{ByteBuffer({'P', 'N', 'G'})});
        QVERIFY(!recorder_->fetched().empty());
        for (const Text& fetched : recorder_->fetched()) {
            QCOMPARE(fetched, server_.url("/title/1.html"));
        }
        // The loader's document now holds the block alone.
        velmora::page::PageAgent probe(*windows_);
        QVERIFY(probe.bind(loader_->handle()));
        TextArray texts, targets, names, ids;
        // Three links were served (nav, block, footer) and one is left, so the count shows the
        // cut; the nav div must be gone as well.
        QCOMPARE(probe.getLinks(texts, targets, names, ids), 1);
        QCOMPARE(probe.getDivHtml("nav"), Text());
    }

    void onlyTheLastOfSeveralLinksIsFetched() {
        search("/s2.html", searchPage("<div class='b-mainpic'><a href='/title/a.html'>a</a>"
                                      "<a href='/title/b.html'>b</a><a href='/title/c.html'>c</a>"
                                      "<img src='/poster/c.jpg'></div>"));
        // The block has links a, b and c, yet a single entry is expected: c, not the list of
        // three.
        QCOMPARE(state_->g_pageLinks.copy(), TextArray{server_.url("/title/c.html")});
        for (const Text& fetched : recorder_->fetched()) {
            QCOMPARE(fetched, server_.url("/title/c.html"));
        }
    }

    void twoSearchesInARow() {
        search("/s1.html", searchPage("<div class='b-mainpic'><a href='/title/1.html'>1</a>"
                                      "<img src='/poster/1.jpg'></div>"));
        // Drops the first search's requests so that the loop below sees the second one's alone;
        // downloads is not cleared, so it must list both posters in order.
        recorder_->fetches.clear();
        search("/s2.html", searchPage("<div class='b-mainpic'><a href='/title/2a.html'>2a</a>"
                                      "<a href='/title/2b.html'>2b</a><img src='/poster/2.jpg'></div>"));
        QCOMPARE(state_->g_pageLinks.copy(), TextArray{server_.url("/title/2b.html")});
        QCOMPARE(recorder_->downloads,
                 (std::vector<Text>{server_.url("/poster/1.jpg"), server_.url("/poster/2.jpg")}));
        QVERIFY(!recorder_->fetched().empty());
        for (const Text& fetched : recorder_->fetched()) {
            QCOMPARE(fetched, server_.url("/title/2b.html"));
        }
    }

    // No block: the document ends up empty, the search found nothing (an empty poster, no request),
    // and the arrays keep the previous page's entries.
    void pageWithoutTheBlockAfterAGoodOne() {
        search("/s1.html", searchPage("<div class='b-mainpic'><a href='/title/1.html'>1</a>"
                                      "<img src='/poster/1.jpg'></div>"));
        recorder_->fetches.clear();
        search("/none.html", searchPage(""));
        QCOMPARE(state_->g_pageLinks.copy(), TextArray{server_.url("/title/1.html")});
        QCOMPARE(recorder_->downloads, std::vector<Text>{server_.url("/poster/1.jpg")});
        // The download lambda returns three bytes whatever the address, so the empty second entry
        // cannot come from a download: the sink was called with an empty image rather than left
        // alone.
        QCOMPARE(recorder_->shown, (std::vector<ByteBuffer>{ByteBuffer({'P', 'N', 'G'}), ByteBuffer()}));
        QVERIFY(recorder_->fetched().empty());
        velmora::page::PageAgent probe(*windows_);
        QVERIFY(probe.bind(loader_->handle()));
        TextArray texts, targets, names, ids;
        QCOMPARE(probe.getLinks(texts, targets, names, ids), 0);
    }

private:
    // Points the loader at a page and waits until its completion has run and the workers have left.
    void search(const std::string& path, const std::string& html) {
        server_.set(path, html);
        // The spy must exist before the load starts or it could miss the signal. Slots run in the
        // order they were connected, so by the time the spy counts 1, the handler from init() has
        // returned from completeSearch, and waitIdle() is not called ahead of it.
        QSignalSpy complete(loader_, &HtmlView::documentComplete);
        session_->beginSearch("title");
        loader_->setAddress(Text(server_.url(path)));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        QVERIFY(session_->waitIdle(10s));
        // The write of the block was not reported as another completion.
        QVERIFY(loader_->bridge().ping(5000));
        // The ping waits for the page's answer and this runs the events still queued, giving a
        // second completion its chance to be counted before the check for exactly 1.
        QCoreApplication::processEvents();
        QCOMPARE(complete.count(), 1);
    }

    // Lives as long as the test object, so its pages carry over from one test to the next, while
    // init() rebuilds the members below.
    PageServer server_;
    std::unique_ptr<QtWindowSystem> windows_;
    std::unique_ptr<QWidget> top_;
    HtmlView* loader_ = nullptr;
    std::shared_ptr<Recorder> recorder_;
    std::unique_ptr<velmora::session::Session> session_;
    velmora::scrape::AppState* state_ = nullptr;
};

QTEST_MAIN(WebLoaderCompletionTest)
#include "web_loader_completion_test.moc"
