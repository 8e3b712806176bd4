// HtmlView and QtWindowSystem on real Qt WebEngine pages served from loopback: the window tree the
// binding walks, the document it finds, when documentComplete is raised, and the address the server
// receives.

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "app/web/NavigationScript.h"
#include "app/web/QtWindowSystem.h"
#include "hosts/HostConfig.h"
#include "page/PageAgent.h"
#include "support/StaticPages.h"
#include "text/CodePage.h"

using velmora::app::HtmlView;
using velmora::app::QtWindowSystem;
using velmora::page::PageAgent;
using velmora::page::WindowHandle;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// The shared page server with its addresses as Qt strings.
class PageServer : public velmora::testing::StaticPages {
public:
    QString url(const std::string& path) const { return QString::fromStdString(StaticPages::url(path)); }
};

// When a second address is set, relative to the navigation already under way.
enum Overlap { AtOnce, AsTheFirstIsHandedOver, WhileTheFirstIsOnItsWay, AsThePageNavigatesItself };

}  // namespace

class WebHtmlViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        windows_ = std::make_unique<QtWindowSystem>();
        top_ = std::make_unique<QWidget>();
        top_->resize(400, 300);
        server_.set("/page.html", "<html><body><div id=x>hello</div></body></html>");
        server_.set("/other.html", "<html><body><p>other</p></body></html>");
        server_.set("/slow.html", "<html><body><div id=x>slow</div></body></html>");
        server_.clearTargets();
    }
    void cleanup() {
        server_.releaseAll();
        top_.reset();
        windows_.reset();
    }

    void handlesFollowWidgetLifetime() {
        auto* child = new QWidget(top_.get());
        const WindowHandle topHandle = windows_->handleOf(top_.get());
        const WindowHandle childHandle = windows_->handleOf(child);
        QVERIFY(topHandle > 0);
        QVERIFY(childHandle > 0 && childHandle != topHandle);
        QCOMPARE(windows_->handleOf(child), childHandle);
        QVERIFY(windows_->isWindow(childHandle));
        QVERIFY(!windows_->isWindow(0));
        QVERIFY(!windows_->isWindow(childHandle + 100));

        std::string name;
        QVERIFY(windows_->className(childHandle, name));
        QCOMPARE(name, std::string("QWidget"));

        delete child;
        QVERIFY(!windows_->isWindow(childHandle));
        QVERIFY(!windows_->className(childHandle, name));
        // A new widget never gets the old handle, even at the same address.
        auto* next = new QWidget(top_.get());
        QVERIFY(windows_->handleOf(next) != childHandle);
    }

    // Z order from the top: the last raised child comes first; top-level windows are not children.
    void childrenComeInZOrder() {
        auto* a = new QWidget(top_.get());
        auto* b = new QWidget(top_.get());
        auto* c = new QWidget(top_.get());
        new QWidget(top_.get(), Qt::Window);
        a->raise();
        const WindowHandle parent = windows_->handleOf(top_.get());
        QList<QWidget*> order;
        for (WindowHandle h = windows_->nextChild(parent, 0); h > 0; h = windows_->nextChild(parent, h)) {
            order.append(windows_->widget(h));
        }
        QCOMPARE(order, (QList<QWidget*>{a, c, b}));
        QCOMPARE(windows_->nextChild(parent, 9999), 0);
    }

    void bindFindsTheDocumentOfALoadedView() {
        auto* view = new HtmlView(*windows_, top_.get());
        top_->show();
        PageAgent agent(*windows_);
        QVERIFY(!agent.bind(view->handle()));  // nothing loaded yet
        QCOMPARE(agent.boundWindow(), view->handle());

        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);

        std::string name;
        QVERIFY(windows_->className(windows_->handleOf(view->documentWindow()), name));
        QCOMPARE(name, std::string("Internet Explorer_Server"));
        QCOMPARE(agent.findDocumentWindow(view->handle()), windows_->handleOf(view->documentWindow()));

        QVERIFY(agent.bind(view->handle()));
        const std::weak_ptr first = agent.document();
        QVERIFY(agent.bind(view->handle()));
        QVERIFY(first.expired());
        QCOMPARE(agent.document().use_count(), 1L);
        QCOMPARE(agent.getDivHtml("x"), std::string("<div id=\"x\">hello</div>"));

        // Binding from the top window searches several levels down.
        PageAgent fromTop(*windows_);
        QVERIFY(fromTop.bind(windows_->handleOf(top_.get())));
    }

    void hiddenViewLoadsWithoutEverBeingShown() {
        auto* loader = new HtmlView(*windows_, top_.get());
        loader->hide();
        top_->show();
        QSignalSpy complete(loader, &HtmlView::documentComplete);
        loader->setAddress(velmora::Text(server_.url("/page.html").toStdString()));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        QVERIFY(!loader->isVisible());
        PageAgent agent(*windows_);
        QVERIFY(agent.bind(loader->handle()));
        QCOMPARE(agent.getDivHtml("hello"), std::string("<div id=\"x\">hello</div>"));
    }

    void destroyedViewIsNoLongerAWindow() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        PageAgent agent(*windows_);
        QVERIFY(agent.bind(view->handle()));
        const WindowHandle handle = view->handle();
        delete view;
        QVERIFY(!agent.bind(handle));
        // The document held outlives its view but reaches nothing.
        QVERIFY(agent.document() != nullptr);
        QCOMPARE(agent.getDivHtml("x"), std::string());
    }

    // A finished load after a write (some engines report one) must not raise documentComplete again;
    // the next navigation does.
    void writtenDocumentRaisesNoFurtherCompletion() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);

        PageAgent agent(*windows_);
        QVERIFY(agent.bind(view->handle()));
        agent.writeHtml("<div id=\"x\">written</div>");
        QVERIFY(view->bridge().ping(5000));
        emit view->page()->loadFinished(true);
        QCoreApplication::processEvents();
        QCOMPARE(complete.count(), 1);
        QCOMPARE(view->addressText(), server_.url("/page.html"));

        view->setAddress(server_.url("/other.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, kLoadTimeoutMs);
    }

    void failedLoadRaisesNothing() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->setAddress(QStringLiteral("http://127.0.0.1:1/nothing-listens-here"));
        QTRY_VERIFY_WITH_TIMEOUT(finished.contains(QVariantList{false}), kLoadTimeoutMs);
        QCOMPARE(complete.count(), 0);
    }

    // The server gets the address byte for byte: escapes stay as written (QUrl would turn "%61" back
    // into "a"), and only what the browser must escape is escaped.
    void addressReachesTheServerAsWritten_data() {
        QTest::addColumn<QString>("address");  // {host} stands for the server
        QTest::addColumn<QString>("target");
        QTest::newRow("escaped letters") << "http://{host}/page.html?kw=%61%62%63"
                                         << "/page.html?kw=%61%62%63";
        QTest::newRow("escaped space and plus") << "http://{host}/page.html?kw=%20%2B"
                                                << "/page.html?kw=%20%2B";
        QTest::newRow("escapes keep their letter case") << "http://{host}/page.html?v=%e9%9D%92"
                                                        << "/page.html?v=%e9%9D%92";
        QTest::newRow("escaped slash and question mark in the path") << "http://{host}/a%2Fb%3F.html?x=%3D"
                                                                     << "/a%2Fb%3F.html?x=%3D";
        // A player address: a line prefix followed by an episode address.
        QTest::newRow("address inside the query")
            << "http://{host}/page.html?url=http://x.test/v/1.html?a=1&b=%32"
            << "/page.html?url=http://x.test/v/1.html?a=1&b=%32";
        QTest::newRow("Chinese written out becomes its UTF-8 escapes")
            << "http://{host}/page.html?v=青石&t=第1集"
            << "/page.html?v=%E9%9D%92%E7%9F%B3&t=%E7%AC%AC1%E9%9B%86";
        QTest::newRow("a quote cannot end the script's string")
            << "http://{host}/a\");location.replace(\"/evil.html"
            << "/a%22);location.replace(%22/evil.html";
        // The browser drops the line break and keeps the backslash in a query.
        QTest::newRow("a backslash or line break cannot break the script's string")
            << "http://{host}/page.html?x=\\y\nz"
            << "/page.html?x=\\yz";
        QTest::newRow("scheme in capitals") << "HTTP://{host}/page.html?kw=%61"
                                            << "/page.html?kw=%61";
    }

    void addressReachesTheServerAsWritten() {
        QFETCH(QString, address);
        QFETCH(QString, target);
        address.replace(QStringLiteral("{host}"), QString::fromStdString(server_.host()));
        server_.set(target.section('?', 0, 0).toStdString(), "<html><body><p>served</p></body></html>");
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(address);
        QCOMPARE(view->addressText(), address);
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        // Sent once, and nothing else: no second request through another path, no injected navigation.
        QCOMPARE(server_.targets(), std::vector<std::string>{target.toStdString()});
        QCOMPARE(view->addressText(), address);
    }

    // The search address as the core builds it, set as GBK text: the title's UTF-8 bytes, every one
    // escaped, arrive as built.
    void searchAddressReachesTheServer_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("target");
        QTest::newRow("letters") << "abc"
                                 << "/index.php?kw=%61%62%63";
        QTest::newRow("empty title: nothing after kw=") << ""
                                                        << "/index.php?kw=";
        QTest::newRow("Chinese as escaped UTF-8") << "青石"
                                                  << "/index.php?kw=%E9%9D%92%E7%9F%B3";
        QTest::newRow("space and ampersand") << "a b&c"
                                             << "/index.php?kw=%61%20%62%26%63";
    }

    void searchAddressReachesTheServer() {
        QFETCH(QString, title);
        QFETCH(QString, target);
        server_.set("/index.php", "<html><body><div class=\"b-mainpic\">found</div></body></html>");
        velmora::hosts::HostConfig hosts;
        hosts.searchHost = server_.host();
        const velmora::Text address =
            velmora::hosts::searchAddress(hosts, velmora::text::utf8ToGbk(title.toStdString()));

        auto* loader = new HtmlView(*windows_, top_.get());
        loader->hide();
        top_->show();
        QSignalSpy complete(loader, &HtmlView::documentComplete);
        loader->setAddress(address);
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        QCOMPARE(server_.targets(), std::vector<std::string>{target.toStdString()});
        QCOMPARE(loader->addressText(), QString::fromStdString(address));
    }

    // Only http and https navigate. Anything else leaves a blank document in place of the last one
    // (no script runs in it), raises nothing, and is still what address() reports.
    void otherAddressesLeaveTheViewBlank_data() {
        QTest::addColumn<QString>("address");
        const QString payload = QStringLiteral("document.body.innerHTML='<div id=x>run</div>'");
        QTest::newRow("javascript") << "javascript:" + payload;
        QTest::newRow("javascript in capitals") << "JavaScript:" + payload;
        QTest::newRow("blank before javascript") << " javascript:" + payload;
        QTest::newRow("blank before http") << " http://{host}/page.html";
        QTest::newRow("data") << "data:text/html,<div id=x>run</div>";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("no scheme") << "//{host}/page.html";
        QTest::newRow("empty") << "";
    }

    void otherAddressesLeaveTheViewBlank() {
        QFETCH(QString, address);
        address.replace(QStringLiteral("{host}"), QString::fromStdString(server_.host()));
        QVERIFY(!velmora::app::isWebAddress(address));
        QVERIFY(velmora::app::navigationScript(QStringLiteral("about:blank?1"), address).isEmpty());

        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);

        bool blank = false;
        connect(view->page(), &QWebEnginePage::loadingChanged, this, [&](const QWebEngineLoadingInfo& info) {
            blank |= info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                     info.url().scheme() == QStringLiteral("about");
        });
        view->setAddress(address);
        QTRY_VERIFY_WITH_TIMEOUT(blank, kLoadTimeoutMs);
        QVERIFY(view->bridge().ping(5000));
        PageAgent agent(*windows_);
        QVERIFY(agent.bind(view->handle()));
        QCOMPARE(agent.getDivHtml("x"), std::string());
        QCOMPARE(complete.count(), 1);
        QCOMPARE(server_.targets().size(), std::size_t{1});
        QCOMPARE(view->addressText(), address);
    }

    // An address set while another navigation is under way wins, however far that one got: one
    // completion, for the new page, which is the one shown, even once the other page arrives.
    void lastAddressWins_data() {
        QTest::addColumn<int>("overlap");
        QTest::newRow("set twice at once") << int(AtOnce);
        QTest::newRow("as the first navigation is handed to its blank document")
            << int(AsTheFirstIsHandedOver);
        QTest::newRow("while the first page is on its way") << int(WhileTheFirstIsOnItsWay);
        // A page script navigating just as the next blank document commits: the engine may drop both.
        QTest::newRow("as the page sends itself elsewhere") << int(AsThePageNavigatesItself);
    }

    void lastAddressWins() {
        QFETCH(int, overlap);
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        const QString second = server_.url("/page.html");
        server_.hold("/slow.html");

        int before = 0;
        switch (overlap) {
            case AtOnce:
                view->setAddress(server_.url("/slow.html"));
                view->setAddress(second);
                break;
            case AsTheFirstIsHandedOver:
                // Connected after the view's own handlers, so this runs right after the view asked the
                // blank document to navigate.
                connect(view->page(), &QWebEnginePage::loadingChanged, this,
                        [&, secondSet = false](const QWebEngineLoadingInfo& info) mutable {
                            if (!secondSet && info.status() == QWebEngineLoadingInfo::LoadSucceededStatus &&
                                info.url().scheme() == QStringLiteral("about")) {
                                secondSet = true;
                                view->setAddress(second);
                            }
                        });
                view->setAddress(server_.url("/slow.html"));
                break;
            case WhileTheFirstIsOnItsWay:
                view->setAddress(server_.url("/slow.html"));
                QTRY_VERIFY_WITH_TIMEOUT(server_.requested("/slow.html"), kLoadTimeoutMs);
                view->setAddress(second);
                break;
            case AsThePageNavigatesItself:
                view->setAddress(server_.url("/other.html"));
                QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
                before = 1;
                view->page()->runJavaScript(QStringLiteral("location.replace('/slow.html')"));
                view->setAddress(second);
                break;
        }

        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), before + 1, kLoadTimeoutMs);
        QCOMPARE(view->addressText(), second);
        QCOMPARE(view->page()->url(), QUrl(second));
        PageAgent agent(*windows_);
        QVERIFY(agent.bind(view->handle()));
        QCOMPARE(agent.getDivHtml("x"), std::string("<div id=\"x\">hello</div>"));

        server_.releaseAll();
        QVERIFY(view->bridge().ping(5000));
        QCOMPARE(complete.count(), before + 1);
        QCOMPARE(view->page()->url(), QUrl(second));
    }

    // A blank document cut short before it could take the navigation is loaded again.
    void interruptedNavigationIsTakenUpAgain() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        view->page()->triggerAction(QWebEnginePage::Stop);
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);
        QCOMPARE(server_.targets(), std::vector<std::string>{"/page.html"});
    }

    // A load that finishes while a DOM call waits is handed out after the call, never inside it.
    void completionIsNotRaisedInsideADomCall() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, kLoadTimeoutMs);

        bool raisedWhileBusy = false;
        connect(view, &HtmlView::documentComplete, this, [&] { raisedWhileBusy |= view->bridge().busy(); });
        QTimer::singleShot(0, view->page(), [view] { emit view->page()->loadFinished(true); });
        QVERIFY(view->bridge().ping(5000));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, kLoadTimeoutMs);
        QVERIFY(!raisedWhileBusy);
    }

    // A DOM call must get its answer wherever it is made: inside the engine's own notification, and in
    // a slot run from a posted event, where a plain nested event loop never sees the engine's reply.
    void domCallsAreAnsweredFromNotificationsAndQueuedSlots() {
        auto* view = new HtmlView(*windows_, top_.get());
        int notified = 0;
        bool answeredInNotification = false;
        connect(view->page(), &QWebEnginePage::loadFinished, this, [&](bool) {
            if (view->page()->url().scheme() == QStringLiteral("http")) {  // not the blank step
                ++notified;
                answeredInNotification = view->bridge().ping(3000);
            }
        });
        view->setAddress(server_.url("/page.html"));
        QTRY_COMPARE_WITH_TIMEOUT(notified, 1, kLoadTimeoutMs);
        QVERIFY(answeredInNotification);

        std::optional<bool> answeredQueued;
        QMetaObject::invokeMethod(
            view, [&] { answeredQueued = view->bridge().ping(3000); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(answeredQueued.has_value(), kLoadTimeoutMs);
        QVERIFY(*answeredQueued);
    }

private:
    PageServer server_;
    std::unique_ptr<QtWindowSystem> windows_;
    std::unique_ptr<QWidget> top_;
};

QTEST_MAIN(WebHtmlViewTest)
#include "web_html_view_test.moc"
