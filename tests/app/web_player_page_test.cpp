// The two views' pages as a page sees them, on real Qt WebEngine pages served from loopback: what the
// player page may do (fullscreen, sound without a further gesture, windows, dialogs) and what the hidden
// loader page may not; fullscreen filling the screen and leaving it with the main window as it was; a
// page raising dialogs back to back never holding the main window, nor covering the player with one.
// What a hostile page may still try is in web_hostile_player_test.cpp.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <optional>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
#include "app/PlayerPageDriving.h"
#include "app/web/FullscreenController.h"
#include "app/web/HtmlView.h"
#include "app/web/LoaderPage.h"
#include "app/web/PageNotice.h"
#include "app/web/PlayerPage.h"
#include "app/web/QtWindowSystem.h"
#include "support/StaticPages.h"

using velmora::app::DialogAllowance;
using velmora::app::FullscreenController;
using velmora::app::HtmlView;
using velmora::app::LoaderPage;
using velmora::app::PageNotice;
using velmora::app::PlayerPage;
using velmora::app::QtWindowSystem;
using velmora::app::testing::AppHarness;
using velmora::app::testing::clickUntil;
using velmora::app::testing::evaluate;
using velmora::app::testing::kLoadTimeoutMs;
using velmora::app::testing::loaded;
using velmora::app::testing::PlayerView;
using velmora::app::testing::TestPortal;
using velmora::testing::StaticPages;

namespace {

// A page that asks its browser what it may do, as a video page does: the answers land in
// window.answers. Its media is a tone made in the page (a WAV written into a blob), so nothing is
// fetched. A click anywhere asks for fullscreen, as a player's fullscreen button does.
constexpr const char* kAskingPage = R"(<!DOCTYPE html><html><body style="margin:0">
<div style="width:100vw;height:100vh"></div>
<script>
function toneWav(seconds) {
  var rate = 8000, n = rate * seconds, bytes = new ArrayBuffer(44 + n * 2), v = new DataView(bytes);
  function text(at, s) { for (var i = 0; i < s.length; i++) v.setUint8(at + i, s.charCodeAt(i)); }
  text(0, 'RIFF'); v.setUint32(4, 36 + n * 2, true); text(8, 'WAVE'); text(12, 'fmt ');
  v.setUint32(16, 16, true); v.setUint16(20, 1, true); v.setUint16(22, 1, true);
  v.setUint32(24, rate, true); v.setUint32(28, rate * 2, true); v.setUint16(32, 2, true);
  v.setUint16(34, 16, true); text(36, 'data'); v.setUint32(40, n * 2, true);
  for (var i = 0; i < n; i++) v.setInt16(44 + i * 2, Math.sin(2 * Math.PI * 440 * i / rate) * 3000, true);
  return new Blob([bytes], {type: 'audio/wav'});
}
window.answers = {fullscreenEnabled: document.fullscreenEnabled};
window.context = new AudioContext();
window.media = new Audio(URL.createObjectURL(toneWav(30)));
media.play().then(function () { answers.play = 'started'; },
                  function (e) { answers.play = 'rejected: ' + e.name; });
answers.mediaSource = ['video/mp4; codecs="avc1.42E01E"', 'audio/mp4; codecs="mp4a.40.2"',
                       'video/webm; codecs="vp9"'].map(function (t) { return MediaSource.isTypeSupported(t); });
answers.popup = String(window.open('/popup.html'));
document.addEventListener('click', function () {
  document.documentElement.requestFullscreen().then(function () { answers.fullscreen = 'granted'; },
                                                    function (e) { answers.fullscreen = 'rejected: ' + e.name; });
});
</script></body></html>)";

// What the main window shows: its place, its controls' places and visibility, the list's selection.
struct WindowLook {
    QRect frame;
    QStringList controls;
    int selectedRow = -1;
    bool operator==(const WindowLook&) const = default;
};

WindowLook lookOf(AppHarness& app) {
    WindowLook look{app.window().geometry(), {}, app.episodes()->selectedRow()};
    for (QWidget* child : app.window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        look.controls.append(QStringLiteral("%1 %2,%3 %4x%5 %6")
                                 .arg(child->objectName())
                                 .arg(g.x())
                                 .arg(g.y())
                                 .arg(g.width())
                                 .arg(g.height())
                                 .arg(child->isVisible() ? "shown" : "hidden"));
    }
    return look;
}

// A page of the program's kind that keeps every confirm() question it answered, with the answer.
template <typename Page>
class AnswerRecordingPage : public Page {
public:
    using Page::Page;
    QStringList answered;

protected:
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override {
        const bool answer = Page::javaScriptConfirm(securityOrigin, msg);
        answered.append(msg + (answer ? QStringLiteral(" -> leave") : QStringLiteral(" -> stay")));
        return answer;
    }
};

// How fullscreen is left.
enum class Leave { Escape, PageExit, Navigation, WindowClosed };

}  // namespace

class WebPlayerPageTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        pages_.set("/asking.html", kAskingPage);
        pages_.set("/other.html", "<html><body><p>other</p></body></html>");
        pages_.set("/popup.html", "<html><body><p>popup</p></body></html>");
    }

    // The table a video page reads: the player answers as a full browser does, the loader (shown here
    // only so that it can be clicked) grants nothing and is muted.
    void pageAnswers_data() {
        QTest::addColumn<bool>("player");
        QTest::addColumn<bool>("fullscreenEnabled");
        QTest::addColumn<QString>("fullscreen");
        QTest::addColumn<QString>("audioContext");
        QTest::addColumn<QString>("play");
        QTest::addColumn<bool>("muted");
        QTest::newRow("player") << true << true << "granted"
                                << "running"
                                << "started" << false;
        QTest::newRow("loader") << false << false << "rejected: TypeError"
                                << "suspended"
                                << "rejected: NotAllowedError" << true;
    }

    void pageAnswers() {
        QFETCH(bool, player);
        QFETCH(bool, fullscreenEnabled);
        QFETCH(QString, fullscreen);
        QFETCH(QString, audioContext);
        QFETCH(QString, play);
        QFETCH(bool, muted);

        QtWindowSystem windows;
        QWidget top;
        top.resize(640, 400);
        auto* view = new HtmlView(windows, &top, [player](QObject* owner) -> QWebEnginePage* {
            if (player) {
                return new PlayerPage(owner);
            }
            return new LoaderPage(owner);
        });
        QWebEnginePage* page = view->page();
        view->setGeometry(top.rect());
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        view->setAddress(QString::fromStdString(pages_.url("/asking.html")));
        QVERIFY(loaded(page, "/asking.html"));
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, "answers.play").isValid(), kLoadTimeoutMs);

        QCOMPARE(evaluate(page, "answers.fullscreenEnabled").toBool(), fullscreenEnabled);
        QCOMPARE(evaluate(page, "answers.play").toString(), play);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "context.state").toString(), audioContext, kLoadTimeoutMs);
        QCOMPARE(evaluate(page, "answers.mediaSource").toList(), (QVariantList{true, true, true}));
        QCOMPARE(page->isAudioMuted(), muted);
        if (play == "started") {
            QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, "media.currentTime").toDouble() > 0.2, kLoadTimeoutMs);
        }
        // A window.open() no user action caused: no window, nothing fetched, the page where it was.
        QCOMPARE(evaluate(page, "answers.popup").toString(), QStringLiteral("null"));
        QCOMPARE(pages_.requests("/popup.html"), 0);

        QVERIFY(clickUntil(page, [&] { return evaluate(page, "answers.fullscreen").isValid(); }));
        QCOMPARE(evaluate(page, "answers.fullscreen").toString(), fullscreen);
        const bool filling = top.findChild<QWebEngineView*>() == nullptr;
        QCOMPARE(filling, player);
        qInfo().noquote() << (player ? "player:" : "loader:") << "fullscreenEnabled" << fullscreenEnabled
                          << "requestFullscreen" << fullscreen << "AudioContext" << audioContext << "play()"
                          << play << "MediaSource H.264/AAC/VP9"
                          << evaluate(page, "answers.mediaSource.join('/')").toString();
    }

    // Fullscreen fills the screen in a window of its own, also with no window manager; every way of
    // leaving brings the view back and the main window is as it was throughout.
    void fullscreenFillsTheScreenAndLeaves_data() {
        QTest::addColumn<int>("leaveBy");
        QTest::newRow("Esc") << static_cast<int>(Leave::Escape);
        QTest::newRow("the page's own exit") << static_cast<int>(Leave::PageExit);
        QTest::newRow("the next episode") << static_cast<int>(Leave::Navigation);
        QTest::newRow("its window closed") << static_cast<int>(Leave::WindowClosed);
    }

    void fullscreenFillsTheScreenAndLeaves() {
        QFETCH(int, leaveBy);
        const auto leave = static_cast<Leave>(leaveBy);
        AppHarness app(portal_.hosts());
        app.typeAndSearch(QStringLiteral("机关猫少女"));
        QTRY_COMPARE_WITH_TIMEOUT(app.episodes()->rowCount(), 12, kLoadTimeoutMs);
        app.episodes()->setCurrentItem(app.episodes()->topLevelItem(3));
        const WindowLook before = lookOf(app);

        HtmlView* player = app.player();
        auto* page = qobject_cast<PlayerPage*>(player->page());
        QVERIFY(page != nullptr);
        FullscreenController& fullscreen = page->fullscreen();
        player->setAddress(QString::fromStdString(pages_.url("/asking.html")));
        QVERIFY(loaded(page, "/asking.html"));
        QWebEngineView* view = QWebEngineView::forPage(page);
        QVERIFY(clickUntil(page, [&] { return fullscreen.isFullscreen(); }));

        QWidget* window = fullscreen.window();
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->geometry(), app.window().screen()->geometry());
        QCOMPARE(view->window(), window);
        QCOMPARE(view->geometry(), window->rect());
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.fullscreenElement !== null").toBool(), true,
                                  kLoadTimeoutMs);
        QCOMPARE(lookOf(app), before);

        switch (leave) {
            case Leave::Escape:
                QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
                break;
            case Leave::PageExit:
                page->runJavaScript("document.exitFullscreen()");
                break;
            case Leave::Navigation:
                player->setAddress(QString::fromStdString(pages_.url("/other.html")));
                break;
            case Leave::WindowClosed:
                window->close();
                break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!fullscreen.isFullscreen(), kLoadTimeoutMs);
        QCOMPARE(view->parentWidget(), player->documentWindow());
        QCOMPARE(view->geometry(), player->documentWindow()->rect());
        QVERIFY(view->isVisible());
        QCOMPARE(lookOf(app), before);
        if (leave != Leave::Navigation) {
            QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, "document.fullscreenElement === null").toBool(), true,
                                      kLoadTimeoutMs);
        }
        // The next request is granted again.
        if (leave != Leave::Navigation) {
            QVERIFY(clickUntil(page, [&] { return fullscreen.isFullscreen(); }));
            QTest::keyClick(view->focusProxy(), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!fullscreen.isFullscreen(), kLoadTimeoutMs);
        }
    }

    // Closing the main window while fullscreen leaves fullscreen and closes the program's windows.
    void closingTheMainWindowWhileFullscreen() {
        auto app = std::make_unique<AppHarness>(portal_.hosts());
        auto* page = qobject_cast<PlayerPage*>(app->player()->page());
        app->player()->setAddress(QString::fromStdString(pages_.url("/asking.html")));
        QVERIFY(loaded(page, "/asking.html"));
        QVERIFY(clickUntil(page, [&] { return page->fullscreen().isFullscreen(); }));
        QPointer<QWidget> window = page->fullscreen().window();
        QVERIFY(app->window().close());
        QTRY_VERIFY(!page->fullscreen().isFullscreen());
        QVERIFY(window.isNull());
        app.reset();
    }

    // A page raising dialogs back to back: a few show in the view, then no more; meanwhile the main
    // window takes input and closes at once.
    void dialogsInALoop_data() {
        QTest::addColumn<QString>("script");
        // Each script counts its attempts in window.attempts.
        QTest::newRow("alert on a timer") << "setInterval(function () { attempts++; alert('again'); }, 0);";
        QTest::newRow("confirm on a timer")
            << "setInterval(function () { attempts++; confirm('again?'); }, 0);";
        QTest::newRow("prompt on a timer")
            << "setInterval(function () { attempts++; prompt('again?', 'x'); }, 0);";
        QTest::newRow("alerts in one loop")
            << "for (var i = 0; i < 500; i++) { attempts++; alert('again ' + i); } document.title = 'done';";
    }

    void dialogsInALoop() {
        QFETCH(QString, script);
        pages_.set("/dialogs.html", "<html><body><script>var attempts = 0;" + script.toStdString() +
                                        "</script></body></html>");
        pages_.set("/one-alert.html", "<html><body><script>alert('once');</script></body></html>");
        auto app = std::make_unique<AppHarness>(portal_.hosts());
        auto* page = qobject_cast<PlayerPage*>(app->player()->page());
        QSignalSpy shown(page, &PlayerPage::dialogShown);
        app->player()->setAddress(QString::fromStdString(pages_.url("/dialogs.html")));
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), DialogAllowance::kBurst, kLoadTimeoutMs);
        auto* notice = QWebEngineView::forPage(page)->findChild<QWidget*>(QStringLiteral("pageNotice"));
        QVERIFY(notice != nullptr);
        QVERIFY(notice->isVisible());

        // The main window is not blocked: typing and a search go through while the page keeps going.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        app->keywordBox()->setFocus();
        QTest::keyClicks(app->keywordBox(), "abc");
        QCOMPARE(app->keywordBox()->text(), QStringLiteral("abc"));
        QTest::mouseClick(app->searchButton(), Qt::LeftButton);
        QVERIFY(app->loader()->addressText().endsWith(QStringLiteral("kw=%61%62%63")));
        // The page tries many more (on a timer, which the engine runs at most every 4 ms, over half a
        // second; the loop, all of its 500); none may show.
        const int tried = evaluate(page, QStringLiteral("attempts")).toInt();
        QVERIFY(tried >= DialogAllowance::kBurst);
        const QString triedMore =
            QStringLiteral("attempts >= %1 || document.title == 'done'").arg(tried + 150);
        QTRY_VERIFY_WITH_TIMEOUT(evaluate(page, triedMore).toBool(), kLoadTimeoutMs);
        QCOMPARE(shown.count(), DialogAllowance::kBurst);

        // The next document has the right again.
        app->player()->setAddress(QString::fromStdString(pages_.url("/one-alert.html")));
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), DialogAllowance::kBurst + 1, kLoadTimeoutMs);
        QCOMPARE(shown.last().at(0).toString(), QStringLiteral("once"));

        app->player()->setAddress(QString::fromStdString(pages_.url("/dialogs.html")));
        QTRY_VERIFY_WITH_TIMEOUT(shown.count() > DialogAllowance::kBurst + 1, kLoadTimeoutMs);
        QVERIFY(app->window().close());
        QVERIFY(!app->window().isVisible());
        app.reset();
    }

    // A leave-page handler never keeps the user's next episode (or the next search) from loading: the
    // engine asks once, and the page answers "leave".
    void leavePageQuestionLetsTheNextAddressLoad_data() {
        QTest::addColumn<bool>("player");
        QTest::newRow("player page") << true;
        QTest::newRow("loader page") << false;
    }

    void leavePageQuestionLetsTheNextAddressLoad() {
        QFETCH(bool, player);
        pages_.set(
            "/sticky.html",
            "<html><body style='margin:0'><div style='width:100vw;height:100vh'></div><script>"
            "window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = "
            "'stay'; return 'stay'; });"
            "document.addEventListener('click', function () { document.title = 'clicked'; });"
            "</script></body></html>");
        QtWindowSystem windows;
        QWidget top;
        top.resize(400, 300);
        QStringList* answered = nullptr;
        auto* view = new HtmlView(windows, &top, [&](QObject* owner) -> QWebEnginePage* {
            if (player) {
                auto* page = new AnswerRecordingPage<PlayerPage>(owner);
                answered = &page->answered;
                return page;
            }
            auto* page = new AnswerRecordingPage<LoaderPage>(owner);
            answered = &page->answered;
            return page;
        });
        QWebEnginePage* page = view->page();
        view->setGeometry(top.rect());
        top.show();
        std::optional<QSignalSpy> shown;
        if (auto* playerPage = qobject_cast<PlayerPage*>(page)) {
            shown.emplace(playerPage, &PlayerPage::dialogShown);
        }
        view->setAddress(QString::fromStdString(pages_.url("/sticky.html")));
        QVERIFY(loaded(page, "/sticky.html"));
        // The question is only asked of a page the user has interacted with.
        QVERIFY(clickUntil(page, [&] { return page->title() == QStringLiteral("clicked"); }));
        view->setAddress(QString::fromStdString(pages_.url("/other.html")));
        QVERIFY(loaded(page, "/other.html"));
        QCOMPARE(*answered,
                 QStringList{QStringLiteral("Are you sure you want to leave this page? Changes that you made "
                                            "may not be saved. -> leave")});
        if (shown) {
            QCOMPARE(shown->count(), 0);
        }
    }

    // A link the user clicks that targets a new window opens in the player itself; nothing else opens.
    void clickedNewWindowLinkOpensInThePlayer() {
        pages_.set("/links.html",
                   "<html><body style='margin:0'><a target='_blank' href='/other.html' "
                   "style='display:block;width:100vw;height:100vh'>next</a></body></html>");
        QtWindowSystem windows;
        QWidget top;
        top.resize(400, 300);
        auto* view = new HtmlView(windows, &top, [](QObject* owner) { return new PlayerPage(owner); });
        auto* page = static_cast<PlayerPage*>(view->page());
        view->setGeometry(top.rect());
        top.show();
        const auto windowsBefore = QApplication::topLevelWidgets().size();
        view->setAddress(QString::fromStdString(pages_.url("/links.html")));
        QVERIFY(loaded(page, "/links.html"));
        QVERIFY(clickUntil(page, [&] { return page->url().path() == QStringLiteral("/other.html"); }));
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    }

private:
    StaticPages pages_;
    TestPortal portal_;
};

QTEST_MAIN(WebPlayerPageTest)
#include "web_player_page_test.moc"
