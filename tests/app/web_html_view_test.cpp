// HtmlView and QtWindowSystem on real Qt WebEngine pages served from loopback: the window tree the
// binding walks, the document it finds, and when documentComplete is raised.

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/web/DomBridge.h"
#include "app/web/HtmlView.h"
#include "app/web/QtWindowSystem.h"
#include "loopback/LoopbackServer.h"
#include "page/PageAgent.h"

using velmora::app::HtmlView;
using velmora::app::QtWindowSystem;
using velmora::page::PageAgent;
using velmora::page::WindowHandle;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// Serves fixed pages by path; anything else is a 404.
class PageServer {
public:
    PageServer()
        : server_(
              [this](const velmora::loopback::Request& request, velmora::loopback::Connection& connection) {
                  velmora::loopback::Response response;
                  std::lock_guard lock(mutex_);
                  const auto it = pages_.find(request.path);
                  if (it == pages_.end()) {
                      response.status = 404;
                      response.reason = "Not Found";
                  } else {
                      response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
                      response.body = it->second;
                  }
                  connection.respond(response);
              }) {}

    void set(const std::string& path, std::string html) {
        std::lock_guard lock(mutex_);
        pages_[path] = std::move(html);
    }
    QString url(const std::string& path) const { return QString::fromStdString(server_.baseUrl() + path); }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    velmora::loopback::LoopbackServer server_;
};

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
    }
    void cleanup() {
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
        QCOMPARE(view->address(), QUrl(server_.url("/page.html")));

        view->setAddress(server_.url("/other.html"));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, kLoadTimeoutMs);
    }

    void failedLoadRaisesNothing() {
        auto* view = new HtmlView(*windows_, top_.get());
        QSignalSpy complete(view, &HtmlView::documentComplete);
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->setAddress(QStringLiteral("http://127.0.0.1:1/nothing-listens-here"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeoutMs);
        QCOMPARE(complete.count(), 0);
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
            ++notified;
            answeredInNotification = view->bridge().ping(3000);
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
