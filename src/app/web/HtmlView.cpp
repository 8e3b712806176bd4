#include "app/web/HtmlView.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/QtLog.h"
#include "app/web/DomBridge.h"
#include "app/web/DomObjects.h"
#include "app/web/NavigationScript.h"
#include "app/web/QtWindowSystem.h"
#include "app/web/WebText.h"
#include "page/PageAgent.h"

namespace velmora::app {

namespace {

QVBoxLayout* bareLayout(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A blank document that has not taken its navigation within this time (it normally takes ~10 ms) is
// loaded again, a few times at most: the blank load may have been stopped, or cancelled by a page
// script's navigation reaching the browser as it committed, and the engine does not always say so.
constexpr int kBlankWatchMs = 1000;
constexpr int kMaxBlankRetries = 3;

}  // namespace

HtmlView::HtmlView(QtWindowSystem& windows, QWidget* parent, PageFactory makePage)
    : QWidget(parent),
      windows_(windows),
      makePage_(std::move(makePage)),
      documentWindow_(new QWidget(this)),
      blankWatch_(new QTimer(this)) {
    documentWindow_->setObjectName(QStringLiteral("documentWindow"));
    bareLayout(this)->addWidget(documentWindow_);
    bareLayout(documentWindow_);
    // Never shown, so it never makes a GL context: it only marks every window this view is placed in as
    // one that composes GPU-drawn children, so that the window gets that kind of surface when it is
    // first created instead of being re-created when the engine's widget appears. The engine draws
    // through the GPU only where the platform has OpenGL (the shared context could be made); elsewhere
    // (the offscreen platform) such a marker would only break the window's painting.
    const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (shared != nullptr && shared->isValid()) {
        auto* surfaceMarker = new QOpenGLWidget(this);
        surfaceMarker->setObjectName(QStringLiteral("surfaceMarker"));
        surfaceMarker->hide();
    }

    handle_ = windows_.handleOf(this);
    windows_.registerDocumentWindow(documentWindow_, page::kDocumentWindowClass,
                                    [this](int timeoutMs) { return requestDocument(timeoutMs); });

    blankWatch_->setSingleShot(true);
    blankWatch_->setInterval(kBlankWatchMs);
    connect(blankWatch_, &QTimer::timeout, this, &HtmlView::onBlankWatchExpired);
}

HtmlView::~HtmlView() {
    step_ = Step::Idle;  // answers delivered while the page goes start nothing
    windows_.unregisterDocumentWindow(documentWindow_);
    // The view must let go of the page before the page goes.
    delete view_;
    delete page_;
}

QWebEnginePage* HtmlView::page() {
    createPage();
    return page_;
}

DomBridge& HtmlView::bridge() {
    createPage();
    return *bridge_;
}

void HtmlView::abandonQueries() {
    if (bridge_) {
        bridge_->abandonCalls();
    }
}

void HtmlView::createPage() {
    if (page_) {
        return;
    }
    // The default profile keeps nothing on disk.
    page_ = makePage_ ? makePage_(this) : new QWebEnginePage(this);
    // A file or a link dropped onto a view would replace its page with the dropped address; the views
    // show only what the program sets.
    page_->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    bridge_ = new DomBridge(page_, this);
    // The engine's load reports may name the wrong document when loads overlap: an ended load only
    // prompts the blank document to check for itself.
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) {
            probeBlankDocument();
        }
    });
    connect(page_, &QWebEnginePage::loadFinished, this, &HtmlView::onLoadFinished);
    connect(bridge_, &DomBridge::documentWritten, this, [this] { written_ = true; });
    connect(bridge_, &DomBridge::idle, this, &HtmlView::onBridgeIdle);
    if (isVisible()) {
        createView();
    }
}

void HtmlView::createView() {
    if (!view_) {
        view_ = new QWebEngineView(documentWindow_);
        view_->setPage(page_);
        documentWindow_->layout()->addWidget(view_);
        // Focus given to the view reaches the page, which then gets the keys.
        documentWindow_->setFocusProxy(view_);
        setFocusProxy(documentWindow_);
    }
}

void HtmlView::setAddress(const QString& address) {
    createPage();
    // A walk over the document being replaced ends now instead of reading the next one.
    abandonQueries();
    written_ = false;
    completePending_ = false;
    settled_ = false;
    address_ = address;
    qCDebug(logCategory(base::LogArea::Web)).noquote() << "loading" << address_;
    blankRetries_ = 0;
    // A refused address still replaces the document (and cancels any load in progress), so nothing of
    // the previous address completes under the new one.
    step_ = isWebAddress(address) ? Step::Blanking : Step::Idle;
    if (bridge_->stalled()) {
        replaceHungRenderer();
    }
    startBlankStep();
}

void HtmlView::setAddress(const Text& address) {
    setAddress(gbkToQString(address));
}

page::ObjectRef HtmlView::requestDocument(int timeoutMs) {
    if (!loadedOnce_ || !bridge_ || !bridge_->ping(timeoutMs)) {
        return {};
    }
    return std::make_shared<DomDocument>(bridge_, bridge_->generation());
}

void HtmlView::showEvent(QShowEvent* event) {
    if (page_) {
        createView();
    }
    QWidget::showEvent(event);
}

// The first paint of a shown view is the moment its window is on screen: the engine starts once that
// paint has gone out, not before.
void HtmlView::paintEvent(QPaintEvent* event) {
    if (!page_ && !startQueued_) {
        startQueued_ = true;
        QTimer::singleShot(0, this, &HtmlView::createPage);
    }
    QWidget::paintEvent(event);
}

// A blank document has a renderer and an opaque origin: a navigation from it goes out like one the app
// starts itself, without a Referer. The numbered query tells this blank document from earlier ones.
void HtmlView::startBlankStep() {
    blankUrl_ = QStringLiteral("about:blank?%1").arg(++blankStep_);
    page_->setUrl(QUrl(blankUrl_));
    if (step_ == Step::Blanking) {
        blankWatch_->start();
    } else {
        blankWatch_->stop();
    }
}

// The answer comes back as soon as the navigation has begun, well before that navigation's own load
// reports, so the view is Navigating by the time they arrive.
void HtmlView::probeBlankDocument() {
    if (step_ != Step::Blanking) {
        return;
    }
    page_->runJavaScript(
        navigationScript(blankUrl_, address_), QWebEngineScript::ApplicationWorld,
        [self = QPointer(this), step = blankStep_](const QVariant& taken) {
            if (self && self->step_ == Step::Blanking && self->blankStep_ == step && taken.toBool()) {
                self->step_ = Step::Navigating;
                self->blankWatch_->stop();
            }
        });
}

void HtmlView::onBlankWatchExpired() {
    if (step_ == Step::Blanking && blankRetries_ < kMaxBlankRetries) {
        ++blankRetries_;
        // A renderer that has not run the blank document's script within the watch is likely held by a
        // script of the page before it.
        replaceHungRenderer();
        startBlankStep();
    }
}

// A discarded page lets go of its renderer at once (a hung one is ended) and comes back to life on the
// next navigation in a new one. The engine discards only pages that are not shown; a shown view keeps
// its renderer.
void HtmlView::replaceHungRenderer() {
    if (page_->lifecycleState() == QWebEnginePage::LifecycleState::Discarded ||
        (view_ && view_->isVisible())) {
        return;
    }
    qCWarning(logCategory(base::LogArea::Web)).noquote()
        << "renderer stopped answering; a new one takes the next page. It held:" << page_->url().toString();
    page_->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void HtmlView::onLoadFinished(bool ok) {
    // Only a load of the address set counts; a blank document is never one.
    if (step_ != Step::Navigating || page_->url().scheme() == QLatin1String("about")) {
        return;
    }
    loadedOnce_ = true;
    if (!ok && !written_ && !settled_) {
        qCWarning(logCategory(base::LogArea::Web)).noquote() << "page did not load:" << address_;
        settled_ = true;
        emit loadFailed();
    }
    if (!ok || written_) {
        return;
    }
    completePending_ = true;
    queueDelivery();
}

void HtmlView::onBridgeIdle() {
    if (completePending_) {
        queueDelivery();
    }
}

// Handlers run from the event loop, never inside the engine's own notification: a DOM call made there
// would wait for an engine that cannot answer until the notification returns.
void HtmlView::queueDelivery() {
    if (!deliveryQueued_) {
        deliveryQueued_ = true;
        QMetaObject::invokeMethod(this, &HtmlView::deliverPendingComplete, Qt::QueuedConnection);
    }
}

void HtmlView::deliverPendingComplete() {
    deliveryQueued_ = false;
    if (!completePending_ || bridge_->busy()) {
        return;  // a DOM call is waiting in a local event loop: the next idle delivers
    }
    completePending_ = false;
    if (!written_) {
        settled_ = true;
        qCDebug(logCategory(base::LogArea::Web)).noquote() << "document complete:" << address_;
        emit documentComplete();
    }
}

}  // namespace velmora::app
