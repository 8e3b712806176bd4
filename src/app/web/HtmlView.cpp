#include "app/web/HtmlView.h"

#include <QMetaObject>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "app/web/DomBridge.h"
#include "app/web/DomObjects.h"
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

}  // namespace

HtmlView::HtmlView(QtWindowSystem& windows, QWidget* parent)
    : QWidget(parent),
      windows_(windows),
      // The default profile keeps nothing on disk.
      page_(new QWebEnginePage(this)),
      bridge_(new DomBridge(page_, this)),
      documentWindow_(new QWidget(this)) {
    documentWindow_->setObjectName(QStringLiteral("documentWindow"));
    bareLayout(this)->addWidget(documentWindow_);
    bareLayout(documentWindow_);

    handle_ = windows_.handleOf(this);
    windows_.registerDocumentWindow(documentWindow_, page::kDocumentWindowClass,
                                    [this](int timeoutMs) { return requestDocument(timeoutMs); });

    connect(page_, &QWebEnginePage::loadFinished, this, &HtmlView::onLoadFinished);
    connect(bridge_, &DomBridge::documentWritten, this, [this] { written_ = true; });
    connect(bridge_, &DomBridge::idle, this, &HtmlView::onBridgeIdle);
}

HtmlView::~HtmlView() {
    windows_.unregisterDocumentWindow(documentWindow_);
    // The view must let go of the page before the page goes.
    delete view_;
    delete page_;
}

void HtmlView::setAddress(const QString& address) {
    written_ = false;
    completePending_ = false;
    page_->setUrl(QUrl(address));
}

void HtmlView::setAddress(const Text& address) {
    setAddress(gbkToQString(address));
}

QUrl HtmlView::address() const {
    return page_->url();
}

page::ObjectRef HtmlView::requestDocument(int timeoutMs) {
    if (!loadedOnce_ || !bridge_->ping(timeoutMs)) {
        return {};
    }
    return std::make_shared<DomDocument>(bridge_);
}

void HtmlView::showEvent(QShowEvent* event) {
    if (!view_) {
        view_ = new QWebEngineView(documentWindow_);
        view_->setPage(page_);
        documentWindow_->layout()->addWidget(view_);
    }
    QWidget::showEvent(event);
}

void HtmlView::onLoadFinished(bool ok) {
    loadedOnce_ = true;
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
        emit documentComplete();
    }
}

}  // namespace velmora::app
