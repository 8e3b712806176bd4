// The two views' pages as a page sees them, on real Qt WebEngine pages served from loopback: what the
// player page may do (fullscreen, sound without a further gesture, windows, dialogs) and what the hidden
// loader page may not; fullscreen filling the screen and leaving it with the main window as it was; a
// page raising dialogs back to back never holding the main window, nor covering the player with one;
// windows a page asks for opening only at web addresses.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

#include "app/AppHarness.h"
#include "app/EpisodeList.h"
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
using velmora::app::testing::kLoadTimeoutMs;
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

// Runs js in the page's own world and waits for its value.
QVariant evaluate(QWebEnginePage* page, const QString& js) {
    auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(js, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, kLoadTimeoutMs)) {
        return {};
    }
    return **result;
}

// Clicks the middle of the page's view until done() holds: the first clicks may reach a page that has
// not drawn yet.
bool clickUntil(QWebEnginePage* page, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 40 && !done(); ++attempt) {
        QWebEngineView* view = QWebEngineView::forPage(page);
        QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        if (QTest::qWaitFor(done, 500)) {
            return true;
        }
    }
    return done();
}

bool loaded(QWebEnginePage* page, const QString& path) {
    return QTest::qWaitFor([&] { return page->url().path() == path && !page->isLoading(); }, kLoadTimeoutMs);
}

// A player view of its own in a shown top-level window.
struct PlayerView {
    explicit PlayerView(QSize size, PlayerPage::Now now = &DialogAllowance::Clock::now) {
        top.resize(size);
        view = new HtmlView(windows, &top, [now](QObject* owner) { return new PlayerPage(owner, now); });
        page = static_cast<PlayerPage*>(view->page());
        view->setGeometry(top.rect());
        top.show();
    }
    QtWindowSystem windows;
    QWidget top;
    HtmlView* view;
    PlayerPage* page;
};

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

QTEST_MAIN(WebPlayerPageTest)
#include "web_player_page_test.moc"
