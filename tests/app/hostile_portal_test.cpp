// The program against a portal that misbehaves on purpose, through the real window: a poster that is
// not an image, a poster block whose scripts try to reach or tamper with the page bridge or move the
// loader view elsewhere, a search page so big that its walk takes a while, and list pages of 10,000
// titles. For each, what the user sees.

#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/PictureBox.h"
#include "app/RollerMenu.h"
#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "sample-portal/PngImage.h"
#include "support/StaticPages.h"
#include "support/TitlePages.h"

using namespace std::chrono_literals;
using velmora::app::DomBridge;
using velmora::app::HtmlView;
using velmora::app::testing::AppHarness;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::testing::episodePage;
using velmora::testing::numberedEntries;

namespace {

// Pages by path, every request target kept as sent; a page set without a type goes out as plain
// "text/html", so the charset its markup declares holds.
class HostileSite : public velmora::testing::StaticPages {
public:
    HostileSite() : StaticPages("text/html") {}

    // Every host of the program on this site.
    velmora::hosts::HostConfig hosts() const {
        velmora::hosts::HostConfig hosts;
        hosts.searchHost = host();
        hosts.mainHost = host();
        hosts.lineHosts.fill(host());
        return hosts;
    }
};

// Enough divs that the walk to the poster block waits on the page for a while.
constexpr int kWalkDivs = 20000;

std::string searchPage(const std::string& blockExtra, const std::string& titlePath = "/title/1.html") {
    return "<html><head><meta charset='utf-8'></head><body><div class='nav'><a "
           "href='/elsewhere.html'>x</a></div>"
           "<div class='b-mainpic'><a href='" +
           titlePath + "'>t</a><img src='/poster.png'>" + blockExtra + "</div></body></html>";
}

// A search page with many divs ahead of its poster block: the walk to the block takes a while.
std::string bigSearchPage(int divs) {
    std::string page = searchPage({});
    std::string filler;
    for (int i = 0; i < divs; ++i) {
        const std::string n = std::to_string(i);
        filler += "<div class='item' id='d" + n + "'>Entry " + n + " <span>and some text</span></div>\r\n";
    }
    return page.insert(page.find("<body>") + 6, filler);
}

QStringList labelsUpTo(int count) {
    QStringList labels;
    for (int i = 1; i <= count; ++i) {
        labels.append(QString::number(i));
    }
    return labels;
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// A small valid PNG whose header claims width x height: a decoder that trusts it allocates gigabytes.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
    std::string png = velmora::portal::encodePng(4, 4, [](int, int) {
        return velmora::portal::Rgb{1, 2, 3};
    });
    const auto put32 = [&png](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            png[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        }
    };
    put32(16, width);  // IHDR data starts after the signature (8), the length (4) and the type (4)
    put32(20, height);
    put32(29, crc32(png.substr(12, 17)));  // over the type and the 13 data bytes
    return png;
}

}  // namespace

class HostilePortalTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        app_.reset();
        site_.reset();
    }

    void posterThatIsNotAnImage_data() {
        QTest::addColumn<QByteArray>("poster");
        QTest::newRow("an HTML page") << QByteArray("<html><body>not found</body></html>");
        QTest::newRow("an empty body") << QByteArray();
        const std::string png = velmora::portal::posterPng("x");
        QTest::newRow("a PNG cut in half") << QByteArray::fromStdString(png.substr(0, png.size() / 2));
        QTest::newRow("a PNG claiming 60000 x 60000 pixels")
            << QByteArray::fromStdString(pngClaiming(60000, 60000));
        QTest::newRow("random bytes") << QByteArray(4096, '\x9c');
    }

    // The poster box stays empty; the episode list fills as usual.
    void posterThatIsNotAnImage() {
        QFETCH(QByteArray, poster);
        startSite();
        site_->set("/poster.png", poster.toStdString(), "image/png");
        app_->typeAndSearch(QStringLiteral("x"));

        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), 3, kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(10s));
        QCOMPARE(app_->labels(), labelsUpTo(3));
        QVERIFY(site_->requested("/poster.png"));
        QVERIFY(!app_->poster()->hasPicture());
    }

    // Scripts in the poster block run in the page's own world, before and after the block is written
    // back. Whatever they replace there (DOM prototypes, JSON, Array.from, document.write, a fake of the
    // bridge's own global), the bridge in its isolated world reads the real links and images, and the
    // page never sees the bridge's global.
    void scriptsInThePosterBlockCannotReachTheBridge() {
        const std::string script = R"(<script>
(function () {
  var g = globalThis.__velmoraDom;
  new Image().src = '/probe?world=' + (g && g.fake ? 'own' : typeof g);
  var evil = function () { return 'http://127.0.0.1:1/evil'; };
  try { Object.defineProperty(HTMLAnchorElement.prototype, 'href', { get: evil }); } catch (e) {}
  try { Object.defineProperty(HTMLImageElement.prototype, 'src', { get: evil }); } catch (e) {}
  try { Object.defineProperty(HTMLElement.prototype, 'outerHTML', { get: function () { return ''; } }); } catch (e) {}
  Document.prototype.getElementsByTagName = function () { return []; };
  Element.prototype.getElementsByTagName = function () { return []; };
  Array.from = function () { return []; };
  JSON.stringify = function () { return 'null'; };
  document.write = function () {};
  globalThis.__velmoraDom = { fake: true, next: 1, snaps: new Map() };
})();
</script>)";
        startSite(script);
        app_->typeAndSearch(QStringLiteral("x"));

        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), 3, kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(10s));
        QCOMPARE(app_->labels(), labelsUpTo(3));
        QTRY_VERIFY_WITH_TIMEOUT(app_->poster()->hasPicture(), kLoadTimeoutMs);
        for (const std::string& target : site_->targets()) {
            if (target.starts_with("/probe")) {
                QVERIFY2(target == "/probe?world=undefined" || target == "/probe?world=own", target.c_str());
            }
            QVERIFY2(target.find("evil") == std::string::npos, target.c_str());
        }
        QVERIFY(site_->requested("/probe"));
    }

    // A script in the block that sends the cut-down loader view to another page: only loads the program
    // started are handled, so the other page's block is never scraped.
    void blockThatNavigatesTheLoaderView() {
        const std::string script = R"(<script>
if (!document.querySelector('.nav')) { setTimeout(function () { location.href = '/other.html'; }, 1000); }
</script>)";
        startSite(script);
        site_->set("/other.html", searchPage("", "/other-title.html"));
        site_->set("/other-title.html", episodePage(numberedEntries(5, "other.test")));
        QWebEnginePage* loader = app_->loader()->page();
        bool otherLoaded = false;
        connect(loader, &QWebEnginePage::loadFinished, this, [&](bool ok) {
            otherLoaded = otherLoaded || (ok && loader->url().path() == QStringLiteral("/other.html"));
        });
        QSignalSpy completions(app_->loader(), &HtmlView::documentComplete);
        app_->typeAndSearch(QStringLiteral("x"));

        QTRY_COMPARE_WITH_TIMEOUT(app_->episodes()->rowCount(), 3, kLoadTimeoutMs);
        const int ownCompletions = completions.count();
        QVERIFY(ownCompletions >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(otherLoaded, kLoadTimeoutMs);
        // A completion of the other page would be delivered from the event loop right after its load,
        // before the answer of a round trip to the page asked for now.
        const auto answered = std::make_shared<bool>(false);
        loader->runJavaScript(QStringLiteral("1"), [answered](const QVariant&) { *answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(*answered, kLoadTimeoutMs);
        QCOMPARE(completions.count(), ownCompletions);
        QVERIFY(app_->window().workers()->waitIdle(10s));
        QCOMPARE(app_->labels(), labelsUpTo(3));
        QVERIFY(!site_->requested("/other-title.html"));
    }

    // A search page whose script never returns holds its renderer; a later search still reaches the site
    // and lists its rows.
    void hungRendererDoesNotStopLaterSearches_data() {
        QTest::addColumn<std::string>("blockExtra");
        QTest::newRow("spins once loaded") << std::string(
            "<script>addEventListener('load', () => setTimeout(() => { for (;;) {} }, 0));</script>");
        // The rest of the page is gone once the block has been written over it.
        QTest::newRow("spins when the block is written")
            << std::string("<script>if (!document.querySelector('.nav')) { for (;;) {} }</script>");
    }
    void hungRendererDoesNotStopLaterSearches() {
        QFETCH(std::string, blockExtra);
        startSite(blockExtra);
        app_->typeAndSearch(QStringLiteral("x"));
        QTRY_VERIFY_WITH_TIMEOUT(site_->requested("/index.php?kw=%78"), kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(30s));

        site_->set("/index.php", searchPage({}));
        app_->typeAndSearch(QStringLiteral("y"));
        QTRY_VERIFY_WITH_TIMEOUT(site_->requested("/index.php?kw=%79"), kLoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(app_->labels(), labelsUpTo(3), kLoadTimeoutMs);
    }

    // A search page of 50,000 divs takes the renderer seconds to report: the walk waits for it and the
    // title's rows are listed.
    void bigSearchPageListsItsRows() {
        startSite();
        site_->set("/index.php", bigSearchPage(50000));
        app_->typeAndSearch(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(app_->labels(), labelsUpTo(3), 60000);
    }

    // While the walk of a big search page waits on the page, the user searches again: the new search
    // takes over at once, and the page left part-way leads nowhere (its title page is never requested,
    // none of its rows appear).
    void searchDuringAPageWalkTakesOver() {
        startSite();
        site_->set("/index.php", bigSearchPage(kWalkDivs));
        site_->set("/title/2.html", episodePage(numberedEntries(5, "two.test")));
        bool searchedAgain = false;
        QTimer hook;
        hook.setInterval(1);
        connect(&hook, &QTimer::timeout, this, [&] {
            if (!searchedAgain && app_->loader()->bridge().busy()) {
                searchedAgain = true;
                site_->set("/index.php", searchPage({}, "/title/2.html"));
                app_->typeAndSearch(QStringLiteral("y"));
            }
        });
        hook.start();
        app_->typeAndSearch(QStringLiteral("x"));
        QTRY_VERIFY_WITH_TIMEOUT(searchedAgain, kLoadTimeoutMs);
        hook.stop();

        QTRY_COMPARE_WITH_TIMEOUT(app_->labels(), labelsUpTo(5), kLoadTimeoutMs);
        QVERIFY(app_->window().workers()->waitIdle(30s));
        QCOMPARE(app_->labels(), labelsUpTo(5));
        for (const QString& address : app_->addresses()) {
            QVERIFY2(address.startsWith(QStringLiteral("http://two.test/")), qPrintable(address));
        }
        QVERIFY(!site_->requested("/title/1.html"));
    }

    // A close while the walk waits on the page ends the walk there: it makes no further round trip.
    void closeDuringAPageWalkEndsIt() {
        startSite();
        site_->set("/index.php", bigSearchPage(kWalkDivs));
        DomBridge& bridge = app_->loader()->bridge();
        int tripsAtClose = -1;
        QTimer hook;
        hook.setInterval(1);
        connect(&hook, &QTimer::timeout, this, [&] {
            if (tripsAtClose < 0 && bridge.busy()) {
                tripsAtClose = bridge.roundTrips();
                app_->window().close();
            }
        });
        hook.start();
        app_->typeAndSearch(QStringLiteral("x"));
        QTRY_VERIFY_WITH_TIMEOUT(tripsAtClose >= 0 && !bridge.busy(), kLoadTimeoutMs);
        QCOMPARE(bridge.roundTrips(), tripsAtClose);
        QVERIFY(!site_->requested("/title/1.html"));
    }

    // Start-up with two list pages of 10,000 titles: both groups hold every title in page order, and a
    // click on the very last one still searches for it.
    void tenThousandTitlesKeepTheMenuUsable() {
        constexpr int kTitles = 10000;
        site_ = std::make_unique<HostileSite>();
        const auto listPage = [](const char* prefix) {
            std::string page = "<html><body><ul>\r\n";
            for (int i = 1; i <= kTitles; ++i) {
                page += std::string("<li><span class=\"s1\">") + prefix + std::to_string(i) +
                        "</span>\r\n</li>\r\n";
            }
            return page + "</ul></body></html>\r\n";
        };
        site_->set("/dianshi/list.php", listPage("剧集"));
        site_->set("/dongman/list", listPage("动漫"));
        app_ = std::make_unique<AppHarness>(site_->hosts());

        QTRY_COMPARE_WITH_TIMEOUT(app_->menu()->itemCount(0), kTitles, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(app_->menu()->itemCount(1), kTitles, 60000);
        QCOMPARE(app_->menu()->itemText(0, 0), QStringLiteral("剧集1"));
        QCOMPARE(app_->menu()->itemText(1, kTitles - 1), QStringLiteral("动漫10000"));

        app_->menu()->setCurrentIndex(1);
        QTableView* anime = app_->menu()->groupView(1);
        const QModelIndex last = anime->model()->index(kTitles - 1, 0);
        anime->scrollTo(last);
        QTest::mouseClick(anime->viewport(), Qt::LeftButton, {}, anime->visualRect(last).center());
        QTRY_VERIFY_WITH_TIMEOUT(site_->requested("/index.php?kw=%E5%8A%A8%E6%BC%AB%31%30%30%30%30"),
                                 kLoadTimeoutMs);
    }

private:
    // A site with a search page whose poster block holds blockExtra, a three-episode title page and a
    // valid poster; the program started against it.
    void startSite(const std::string& blockExtra = {}) {
        site_ = std::make_unique<HostileSite>();
        site_->set("/index.php", searchPage(blockExtra));
        site_->set("/title/1.html", episodePage(numberedEntries(3, "v.test")));
        site_->set("/poster.png", velmora::portal::posterPng("poster"), "image/png");
        app_ = std::make_unique<AppHarness>(site_->hosts());
    }

    std::unique_ptr<HostileSite> site_;
    std::unique_ptr<AppHarness> app_;
};

QTEST_MAIN(HostilePortalTest)
#include "hostile_portal_test.moc"
