#include "app/web/HtmlView.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QVBoxLayout>

#include "app/QtLog.h"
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

HtmlView::HtmlView(QtWindowSystem& windows, QWidget* parent, PageRole role)
    : HtmlView(windows, parent, PageFactory{}) {
    role_ = role;
}

HtmlView::HtmlView(QtWindowSystem& windows, QWidget* parent, PageFactory makePage)
    : QWidget(parent), windows_(windows), makePage_(std::move(makePage)), documentWindow_(new QWidget(this)) {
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
}

HtmlView::~HtmlView() {
    windows_.unregisterDocumentWindow(documentWindow_);
    // The engine's widget and page go before the document window that holds the widget.
    engine_.reset();
}

bool HtmlView::createEngine() {
    if (engine_) {
        return true;
    }
    WebModule* module = webModule();
    if (module == nullptr) {
        return false;
    }
    engine_.reset(module->makeView(*this, role_));
    if (isVisible()) {
        engine_->showView();
    }
    emit pageCreated();
    return true;
}

QWebEnginePage* HtmlView::page() {
    return createEngine() ? engine_->page() : nullptr;
}

DomBridge& HtmlView::bridge() {
    createEngine();
    return engine_->bridge();
}

PlayerPort* HtmlView::player() {
    return createEngine() ? engine_->player() : nullptr;
}

void HtmlView::abandonQueries() {
    if (engine_) {
        engine_->abandonQueries();
    }
}

void HtmlView::setAddress(const QString& address) {
    address_ = address;
    if (createEngine()) {
        engine_->navigate();
    } else {
        qCWarning(logCategory(base::LogArea::Web)).noquote() << "no web module to load" << address_;
    }
}

void HtmlView::setAddress(const Text& address) {
    setAddress(gbkToQString(address));
}

page::ObjectRef HtmlView::requestDocument(int timeoutMs) {
    return engine_ ? engine_->requestDocument(timeoutMs) : page::ObjectRef{};
}

void HtmlView::showEvent(QShowEvent* event) {
    if (engine_) {
        engine_->showView();
    }
    QWidget::showEvent(event);
}

// The first paint of a shown view is the moment its window is on screen: the module's libraries load
// from then on, beside the UI thread.
void HtmlView::paintEvent(QPaintEvent* event) {
    if (!painted_) {
        painted_ = true;
        loadWebModuleInBackground();
    }
    QWidget::paintEvent(event);
}

}  // namespace velmora::app
