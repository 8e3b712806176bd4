// A hostile page in the player, on real Qt WebEngine pages served from loopback: windows it asks for
// open only at web addresses (with the method, body and referrer it sent), its dialog right lasts one
// document and ten notices, a notice stays three lines with bidirectional controls shown as marks, and a
// drop onto the player opens nothing.

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "app/AppHarness.h"
#include "app/PlayerPageDriving.h"
#include "app/playback/PlaybackWatch.h"
#include "app/web/DialogAllowance.h"
#include "app/web/HtmlView.h"
#include "app/web/PageNotice.h"
#include "app/web/PlayerPage.h"
#include "loopback/LoopbackServer.h"
#include "support/StaticPages.h"

using velmora::app::DialogAllowance;
using velmora::app::HtmlView;
using velmora::app::PageNotice;
using velmora::app::PlayerPage;
using velmora::app::testing::AppHarness;
using velmora::app::testing::clickUntil;
using velmora::app::testing::evaluate;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::loaded;
using velmora::app::testing::PlayerView;
using velmora::app::testing::TestPortal;
using velmora::testing::StaticPages;

class WebHostilePlayerTest : public QObject {
    Q_OBJECT

private slots:
    // A new window the user asks for opens in the player as the page asked for it (method, body and
    // referrer), but only at a web address; anything else opens nothing and is reported once.
    void newWindowOpensOnlyWebAddresses_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("method");  // of the request for /target.html; empty: none may come
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("refusedScheme");
        const QString cover = QStringLiteral("style='display:block;width:100vw;height:100vh'");
        QTest::newRow("link, GET") << "<a target='_blank' href='/target.html?q=1' " + cover + ">go</a>"
                                   << "GET"
                                   << ""
                                   << "";
        QTest::newRow("form, POST")
            << "<form method='post' target='_blank' action='/target.html'><input type='hidden' name='a' "
               "value='1 2'><input type='hidden' name='b' value='&#20013;'><button " +
                   cover + ">go</button></form>"
            << "POST"
            << "a=1+2&b=%E4%B8%AD"
            << "";
        QTest::newRow("data: link") << "<a target='_blank' href='data:text/html,<title>ran</title>' " +
                                           cover + ">go</a>"
                                    << ""
                                    << ""
                                    << "data";
        QTest::newRow("qrc: link") << "<a target='_blank' href='qrc:/' " + cover + ">go</a>"
                                   << ""
                                   << ""
                                   << "qrc";
        QTest::newRow("window.open of data: in a click handler")
            << "<div onclick=\"window.open('data:text/html,<title>ran</title>')\" " + cover + "></div>"
            << ""
            << ""
            << "data";
        QTest::newRow("form, POST to data:")
            << "<form method='post' target='_blank' action='data:text/html,<title>ran</title>'><button " +
                   cover + ">go</button></form>"
            << ""
            << ""
            << "data";
    }

    void newWindowOpensOnlyWebAddresses() {
        QFETCH(QString, element);
        QFETCH(QString, method);
        QFETCH(QString, body);
        QFETCH(QString, refusedScheme);
        pages_.set("/links.html", "<html><body style='margin:0'>" + element.toStdString() + "</body></html>");
        pages_.set("/target.html", "<html><body><p>target</p></body></html>");
        PlayerView player(QSize(400, 300));
        QSignalSpy refused(player.page, &PlayerPage::addressRefused);
        const auto windowsBefore = QApplication::topLevelWidgets().size();
        const int targetRequests = pages_.requests("/target.html");
        player.view->setAddress(QString::fromStdString(pages_.url("/links.html")));
        QVERIFY(loaded(player.page, "/links.html"));

        if (refusedScheme.isEmpty()) {
            QVERIFY(clickUntil(player.page, [&] { return player.page->url().path() == "/target.html"; }));
            QVERIFY(loaded(player.page, "/target.html"));
            const velmora::loopback::Request seen = pages_.lastRequest("/target.html");
            QCOMPARE(QString::fromStdString(seen.method), method);
            QCOMPARE(QString::fromStdString(seen.body), body);
            QCOMPARE(QString::fromStdString(seen.header("Referer")),
                     QString::fromStdString(pages_.url("/links.html")));
            QCOMPARE(evaluate(player.page, "document.body.textContent").toString(), QStringLiteral("target"));
            QCOMPARE(refused.count(), 0);
        } else {
            QVERIFY(clickUntil(player.page, [&] { return refused.count() > 0; }));
            QCOMPARE(refused.count(), 1);
            QCOMPARE(refused.first().at(0).toUrl().scheme(), refusedScheme);
            // A round trip through the page: whatever the click started has run by now.
            QCOMPARE(evaluate(player.page, "document.title").toString(), QString());
            QCOMPARE(player.page->url().path(), QStringLiteral("/links.html"));
            QCOMPARE(pages_.requests("/target.html"), targetRequests);
        }
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    }

    // The main window says on its status line that a page's address was refused.
    void refusedAddressOnTheStatusLine() {
        pages_.set("/links.html",
                   "<html><body style='margin:0'><a target='_blank' href='data:text/html,x' "
                   "style='display:block;width:100vw;height:100vh'>go</a></body></html>");
        AppHarness app(portal_.hosts());
        auto* page = qobject_cast<PlayerPage*>(app.player()->page());
        QSignalSpy refused(page, &PlayerPage::addressRefused);
        app.player()->setAddress(QString::fromStdString(pages_.url("/links.html")));
        QVERIFY(loaded(page, "/links.html"));
        QVERIFY(clickUntil(page, [&] { return refused.count() > 0; }));
        QCOMPARE(app.window().findChild<QLabel*>(QStringLiteral("状态栏1"))->text(),
                 QStringLiteral("已拒绝播放页面打开「data:」地址"));
    }

    // A line whose page goes anywhere but the web fails at once, by a redirect or by its own script,
    // and the player never shows the program's own resources (the control script is a qrc: one).
    void lineLeavingTheWebFailsAtOnce_data() {
        QTest::addColumn<std::string>("location");  // where a 302 sends the line; empty: the script does
        QTest::addColumn<std::string>("script");
        QTest::newRow("302 to qrc:") << std::string("qrc:/web/PlayerControl.js") << std::string();
        QTest::newRow("302 to view-source:") << std::string("view-source:/plain.html") << std::string();
        QTest::newRow("302 to data:") << std::string("data:text/html,<title>ran</title>") << std::string();
        QTest::newRow("302 to file:") << std::string("file:///etc/hostname") << std::string();
        QTest::newRow("location.href = qrc:")
            << std::string() << std::string("location.href = 'qrc:/web/PlayerControl.js'");
    }

    void lineLeavingTheWebFailsAtOnce() {
        QFETCH(std::string, location);
        QFETCH(std::string, script);
        velmora::loopback::LoopbackServer line(
            [&](const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
                velmora::loopback::Response response;
                response.headers = {{"Content-Type", "text/html"}};
                if (request.path == "/episode.html" && !location.empty()) {
                    response.status = 302;
                    response.reason = "Found";
                    response.headers.emplace_back("Location", location);
                } else if (request.path == "/episode.html") {
                    response.body = "<html><body><script>setTimeout(function () { " + script +
                                    "; }, 100);</script></body></html>";
                } else {
                    response.body = "<html><body>plain</body></html>";
                }
                connection.respond(response);
            });
        PlayerView player(QSize(640, 480));
        velmora::app::PlaybackWatch watch(player.view);
        QSignalSpy failed(&watch, &velmora::app::PlaybackWatch::failed);
        player.view->setAddress(QString::fromStdString(line.baseUrl() + "/episode.html"));
        watch.watch();
        // Well within the 15 s a line gets to show a video.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        const QString scheme = player.page->url().scheme();
        QVERIFY2(scheme == QLatin1String("http") || scheme == QLatin1String("about"), qPrintable(scheme));
        QVERIFY(!evaluate(player.page, QStringLiteral("document.documentElement.outerHTML"))
                     .toString()
                     .contains(QStringLiteral("velmora-player")));
    }

    // The allowance's arithmetic: a burst of more than three within ten seconds, or more than ten in
    // all, takes the right away until it is restored.
    void dialogAllowanceCounts_data() {
        QTest::addColumn<QList<int>>("milliseconds");  // when each dialog comes
        QTest::addColumn<int>("restoreBefore");        // the dialog before which restore() is called
        QTest::addColumn<QString>("allowed");
        QTest::newRow("four at once") << QList<int>{0, 0, 0, 0, 11000} << -1 << "TTTFF";
        QTest::newRow("the fourth within the span") << QList<int>{0, 5000, 9000, 9999} << -1 << "TTTF";
        QTest::newRow("three in each span")
            << QList<int>{0, 1000, 2000, 10000, 11000, 12000} << -1 << "TTTTTT";
        QTest::newRow("one every four seconds")
            << QList<int>{0, 4000, 8000, 12000, 16000, 20000, 24000, 28000, 32000, 36000, 40000, 44000} << -1
            << "TTTTTTTTTTFF";
        QTest::newRow("restored after a burst") << QList<int>{0, 0, 0, 0, 0, 0} << 4 << "TTTFTT";
        QTest::newRow("restored after ten")
            << QList<int>{0, 4000, 8000, 12000, 16000, 20000, 24000, 28000, 32000, 36000, 40000, 44000} << 11
            << "TTTTTTTTTTFT";
    }

    void dialogAllowanceCounts() {
        QFETCH(QList<int>, milliseconds);
        QFETCH(int, restoreBefore);
        QFETCH(QString, allowed);
        DialogAllowance allowance;
        const DialogAllowance::Clock::time_point start{std::chrono::hours(1)};
        QString seen;
        for (int i = 0; i < milliseconds.size(); ++i) {
            if (i == restoreBefore) {
                allowance.restore();
            }
            seen += allowance.take(start + std::chrono::milliseconds(milliseconds[i])) ? 'T' : 'F';
        }
        QCOMPARE(seen, allowed);
    }

    // The right to raise dialogs belongs to a document: changing its own address (history, fragment)
    // or starting a navigation that never commits (a download) does not give it back.
    void dialogRightLastsForTheDocument_data() {
        QTest::addColumn<QString>("between");  // run before each alert
        QTest::addColumn<int>("stepMs");       // how far the allowance's clock moves per dialog
        QTest::addColumn<int>("shown");
        QTest::newRow("alerts four seconds apart") << "" << 4000 << 10;
        QTest::newRow("history.pushState") << "history.pushState({}, '', '?n=' + n);" << 0 << 3;
        QTest::newRow("history.pushState, four seconds apart")
            << "history.pushState({}, '', '?n=' + n);" << 4000 << 10;
        QTest::newRow("fragment") << "location.hash = 'n' + n;" << 0 << 3;
        QTest::newRow("download, then history.pushState")
            << "location.href = '/file.bin?n=' + n; history.pushState({}, '', '?n=' + n);" << 0 << 3;
    }

    void dialogRightLastsForTheDocument() {
        QFETCH(QString, between);
        QFETCH(int, stepMs);
        QFETCH(int, shown);
        pages_.set("/file.bin", std::string(64, 'x'), "application/octet-stream");
        pages_.set("/dialogs.html",
                   "<html><body><script>var n = 0; function next() { n++; " + between.toStdString() +
                       " alert('again ' + n); if (n < 14) setTimeout(next, 30); else "
                       "document.title = 'done'; } setTimeout(next, 30);</script></body></html>");
        auto clock = std::make_shared<DialogAllowance::Clock::time_point>();
        PlayerView player(QSize(400, 300), [clock, stepMs] {
            *clock += std::chrono::milliseconds(stepMs);
            return *clock;
        });
        QSignalSpy dialogs(player.page, &PlayerPage::dialogShown);
        player.view->setAddress(QString::fromStdString(pages_.url("/dialogs.html")));
        QTRY_COMPARE_WITH_TIMEOUT(player.page->title(), QStringLiteral("done"), kLoadTimeoutMs);
        // The dialogs' documents answer before this round trip does.
        QVERIFY(evaluate(player.page, "n").isValid());
        QCOMPARE(dialogs.count(), shown);
        QCOMPARE(dialogs.first().at(0).toString(), QStringLiteral("again 1"));
    }

    // However long the message, the notice shows at most three lines; the whole text is there on request,
    // and bidirectional controls show as marks.
    void noticeIsBounded_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("lines");  // shown before expanding; a trailing "…" stands for a cut line
        QTest::addColumn<QString>("whole");  // empty: the lines are the whole text, with no expand control
        QStringList hundred;
        for (int i = 1; i <= 100; ++i) {
            hundred.append(QStringLiteral("line %1").arg(i));
        }
        QTest::newRow("a hundred lines")
            << "alert(Array.from({length: 100}, function (_, i) { return 'line ' + (i + 1); }).join('\\n'))"
            << "line 1\nline 2\nline 3…" << hundred.join('\n');
        QTest::newRow("three lines") << "alert('one\\r\\ntwo\\rthree\\n')"
                                     << "one\ntwo\nthree"
                                     << "";
        QTest::newRow("right-to-left override") << "alert('A\\u202eevil.exe\\u202c')"
                                                << "A[RLO]evil.exe[PDF]"
                                                << "";
        QTest::newRow("every bidirectional control")
            << "alert('\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u202e\\u2066\\u2067\\u2068\\u2069')"
            << "[ALM][LRM][RLM][LRE][RLE][PDF][LRO][RLO][LRI][RLI][FSI][PDI]"
            << "";
        // The engine itself passes on the first 10 240 characters of a message.
        QTest::newRow("ten megabytes on one line") << "alert('x'.repeat(10 * 1024 * 1024))"
                                                   << "…"
                                                   << "x";
    }

    void noticeIsBounded() {
        QFETCH(QString, script);
        QFETCH(QString, lines);
        QFETCH(QString, whole);
        pages_.set("/notice.html", "<html><body><script>" + script.toStdString() + "</script></body></html>");
        PlayerView player(QSize(800, 600));
        QSignalSpy dialogs(player.page, &PlayerPage::dialogShown);
        player.view->setAddress(QString::fromStdString(pages_.url("/notice.html")));
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.count(), 1, kLoadTimeoutMs);
        auto* notice = player.top.findChild<PageNotice*>(QStringLiteral("pageNotice"));
        QVERIFY(notice != nullptr);
        QVERIFY(notice->isVisible());
        auto* expand = notice->findChild<QToolButton*>(QStringLiteral("pageNoticeExpand"));
        QVERIFY(expand != nullptr);
        QVERIFY(notice->height() <= 90);

        if (whole == QStringLiteral("x")) {
            // One line of ten thousand characters: three lines of it at most, the last cut.
            const QString shown = notice->shownLines();
            QVERIFY(shown.count('\n') <= 2);
            QVERIFY(shown.endsWith(lines));
            QVERIFY(shown.size() < 1000);
            QCOMPARE(notice->text().size(), 10240);
        } else {
            QCOMPARE(notice->shownLines(), lines);
        }
        QCOMPARE(expand->isVisible(), !whole.isEmpty());
        if (whole.isEmpty()) {
            return;
        }
        QTest::mouseClick(expand, Qt::LeftButton);
        auto* text = notice->findChild<QPlainTextEdit*>(QStringLiteral("pageNoticeText"));
        QVERIFY(text != nullptr);
        QVERIFY(text->isVisible());
        if (whole == QStringLiteral("x")) {
            QCOMPARE(text->toPlainText(), QString(10240, QLatin1Char('x')));
        } else {
            QCOMPARE(text->toPlainText(), whole);
        }
        QVERIFY(notice->height() <= 300);
    }

    // A file or an address dropped onto the player opens nothing: the page it shows stays.
    void droppedFileOpensNothing_data() {
        QTest::addColumn<bool>("file");
        QTest::newRow("a file") << true;
        QTest::newRow("a web address") << false;
    }

    void droppedFileOpensNothing() {
        QFETCH(bool, file);
        QTemporaryDir dir;
        QFile dropped(dir.filePath(QStringLiteral("dropped.html")));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write("<html><head><title>dropped</title></head></html>");
        dropped.close();
        pages_.set("/dropped.html", "<html><head><title>dropped</title></head></html>");
        pages_.set("/stay.html",
                   "<html><body style='margin:0'><div style='width:100vw;height:100vh'></div></body></html>");
        PlayerView player(QSize(400, 300));
        player.view->setAddress(QString::fromStdString(pages_.url("/stay.html")));
        QVERIFY(loaded(player.page, "/stay.html"));
        QSignalSpy started(player.page, &QWebEnginePage::loadStarted);
        const int droppedRequests = pages_.requests("/dropped.html");

        QWebEngineView* view = QWebEngineView::forPage(player.page);
        QMimeData data;
        data.setUrls({file ? QUrl::fromLocalFile(dropped.fileName())
                           : QUrl(QString::fromStdString(pages_.url("/dropped.html")))});
        const QPoint at = view->rect().center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, {});
        QApplication::sendEvent(view, &drop);

        // The page has taken the drop by the time it answers; a navigation it started is under way then.
        QVERIFY(evaluate(player.page, "1").isValid());
        QTRY_VERIFY_WITH_TIMEOUT(!player.page->isLoading(), kLoadTimeoutMs);
        QCOMPARE(started.count(), 0);
        QCOMPARE(player.page->url().path(), QStringLiteral("/stay.html"));
        QCOMPARE(pages_.requests("/dropped.html"), droppedRequests);
    }

private:
    StaticPages pages_;
    TestPortal portal_;
};

QTEST_MAIN(WebHostilePlayerTest)
#include "web_hostile_player_test.moc"
