#include "app/web/HtmlViewEngine.h"

#include <QLayout>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/FreedMemory.h"
#include "app/QtLog.h"
#include "app/web/DomBridge.h"
#include "app/web/DomObjects.h"
#include "app/web/LoaderPage.h"
#include "app/web/NavigationScript.h"
#include "app/web/PlayerPage.h"
#include "app/web/WebText.h"

namespace velmora::app {

namespace {

// A blank document that has not taken its navigation within this time (it normally takes ~10 ms) is
// loaded again, a few times at most: the blank load may have been stopped, or cancelled by a page
// script's navigation reaching the browser as it committed, and the engine does not always say so.
constexpr int kBlankWatchMs = 1000;
constexpr int kMaxBlankRetries = 3;

}  // namespace

HtmlViewEngine::HtmlViewEngine(HtmlView& view, PageRole role, const HtmlView::PageFactory& makePage)
    : view_(view), blankWatch_(new QTimer(this)) {
    if (makePage) {
        page_ = makePage(this);
    } else if (role == PageRole::Player) {
        page_ = new PlayerPage(this);
    } else if (role == PageRole::Loader) {
        page_ = new LoaderPage(this);
    } else {
        // The default profile keeps nothing on disk.
        page_ = new QWebEnginePage(this);
    }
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
    connect(page_, &QWebEnginePage::loadFinished, this, &HtmlViewEngine::onLoadFinished);
    connect(bridge_, &DomBridge::documentWritten, this, [this] { written_ = true; });
    connect(bridge_, &DomBridge::idle, this, &HtmlViewEngine::onBridgeIdle);

    blankWatch_->setSingleShot(true);
    blankWatch_->setInterval(kBlankWatchMs);
    connect(blankWatch_, &QTimer::timeout, this, &HtmlViewEngine::onBlankWatchExpired);
}

HtmlViewEngine::~HtmlViewEngine() {
    step_ = Step::Idle;  // answers delivered while the page goes start nothing
    // The engine's widget must let go of the page before the page goes.
    delete engineView_;
    delete page_;
}

PlayerPort* HtmlViewEngine::player() {
    auto* player = qobject_cast<PlayerPage*>(page_);
    return player != nullptr ? &player->port() : nullptr;
}

void HtmlViewEngine::abandonQueries() {
    bridge_->abandonCalls();
}

void HtmlViewEngine::showView() {
    if (!engineView_) {
        QWidget* documentWindow = view_.documentWindow();
        engineView_ = new QWebEngineView(documentWindow);
        engineView_->setPage(page_);
        documentWindow->layout()->addWidget(engineView_);
        // Focus given to the view reaches the page, which then gets the keys.
        documentWindow->setFocusProxy(engineView_);
        view_.setFocusProxy(documentWindow);
    }
}

void HtmlViewEngine::navigate() {
    // A walk over the document being replaced ends now instead of reading the next one.
    abandonQueries();
    written_ = false;
    completePending_ = false;
    settled_ = false;
    historyPruned_ = false;
    qCDebug(logCategory(base::LogArea::Web)).noquote() << "loading" << view_.addressText();
    blankRetries_ = 0;
    // A refused address still replaces the document (and cancels any load in progress), so nothing of
    // the previous address completes under the new one.
    step_ = isWebAddress(view_.addressText()) ? Step::Blanking : Step::Idle;
    if (bridge_->stalled()) {
        replaceHungRenderer();
    }
    startBlankStep();
}

page::ObjectRef HtmlViewEngine::requestDocument(int timeoutMs) {
    if (!loadedOnce_ || !bridge_->ping(timeoutMs)) {
        return {};
    }
    return std::make_shared<DomDocument>(bridge_, bridge_->generation());
}

// A blank document has a renderer and an opaque origin: a navigation from it goes out like one the app
// starts itself, without a Referer. The numbered query tells this blank document from earlier ones.
void HtmlViewEngine::startBlankStep() {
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
void HtmlViewEngine::probeBlankDocument() {
    if (step_ != Step::Blanking) {
        return;
    }
    page_->runJavaScript(
        navigationScript(blankUrl_, view_.addressText()), QWebEngineScript::ApplicationWorld,
        [self = QPointer(this), step = blankStep_](const QVariant& taken) {
            if (self && self->step_ == Step::Blanking && self->blankStep_ == step && taken.toBool()) {
                self->step_ = Step::Navigating;
                self->blankWatch_->stop();
            }
        });
}

void HtmlViewEngine::onBlankWatchExpired() {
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
void HtmlViewEngine::replaceHungRenderer() {
    if (page_->lifecycleState() == QWebEnginePage::LifecycleState::Discarded ||
        (engineView_ && engineView_->isVisible())) {
        return;
    }
    qCWarning(logCategory(base::LogArea::Web)).noquote()
        << "renderer stopped answering; a new one takes the next page. It held:" << page_->url().toString();
    page_->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
}

void HtmlViewEngine::onLoadFinished(bool ok) {
    // Only a load of the address set counts; a blank document is never one.
    if (step_ != Step::Navigating || page_->url().scheme() == QLatin1String("about")) {
        return;
    }
    loadedOnce_ = true;
    // The documents before the address set are never gone back to, and each entry kept holds its state
    // in the browser. Only once per address: the page's own navigations after it keep their history.
    if (!historyPruned_) {
        historyPruned_ = true;
        page_->history()->clear();
        releaseFreedMemorySoon();
    }
    if (!ok && !written_ && !settled_) {
        qCWarning(logCategory(base::LogArea::Web)).noquote() << "page did not load:" << view_.addressText();
        settled_ = true;
        emit view_.loadFailed();
    }
    if (!ok || written_) {
        return;
    }
    completePending_ = true;
    queueDelivery();
}

void HtmlViewEngine::onBridgeIdle() {
    if (completePending_) {
        queueDelivery();
    }
}

// Handlers run from the event loop, never inside the engine's own notification: a DOM call made there
// would wait for an engine that cannot answer until the notification returns.
void HtmlViewEngine::queueDelivery() {
    if (!deliveryQueued_) {
        deliveryQueued_ = true;
        QMetaObject::invokeMethod(this, &HtmlViewEngine::deliverPendingComplete, Qt::QueuedConnection);
    }
}

void HtmlViewEngine::deliverPendingComplete() {
    deliveryQueued_ = false;
    if (!completePending_ || bridge_->busy()) {
        return;  // a DOM call is waiting in a local event loop: the next idle delivers
    }
    completePending_ = false;
    if (!written_) {
        settled_ = true;
        qCDebug(logCategory(base::LogArea::Web)).noquote() << "document complete:" << view_.addressText();
        emit view_.documentComplete();
    }
}

}  // namespace velmora::app
