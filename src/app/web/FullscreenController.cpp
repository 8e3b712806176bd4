#include "app/web/FullscreenController.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace velmora::app {

FullscreenController::FullscreenController(QWebEnginePage* page) : Fullscreen(page), page_(page) {
    setObjectName(QStringLiteral("fullscreenController"));
    page_->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(page_, &QWebEnginePage::fullScreenRequested, this, &FullscreenController::onRequest);
    // A renderer that is gone can no longer answer an exit.
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, &FullscreenController::restore);
}

FullscreenController::~FullscreenController() {
    restore();
}

void FullscreenController::leave() {
    if (!isFullscreen()) {
        return;
    }
    restore();
    // The engine answers with a request to leave, which finds the view already back.
    page_->triggerAction(QWebEnginePage::ExitFullScreen);
}

void FullscreenController::onRequest(QWebEngineFullScreenRequest request) {
    if (!request.toggleOn()) {
        restore();
        request.accept();
        return;
    }
    if (isFullscreen()) {
        request.accept();
        return;
    }
    view_ = QWebEngineView::forPage(page_);
    // A view that is not on screen (a hidden page) has nothing to show fullscreen.
    if (view_ == nullptr || view_->parentWidget() == nullptr || !view_->isVisible()) {
        request.reject();
        return;
    }
    // Granted first, then moved: the engine takes the new size as the fullscreen one.
    request.accept();
    enter();
}

void FullscreenController::enter() {
    home_ = view_->parentWidget();
    owner_ = home_->window();
    homeIndex_ = home_->layout() != nullptr ? home_->layout()->indexOf(view_) : -1;

    QScreen* screen = owner_->screen() != nullptr ? owner_->screen() : QGuiApplication::primaryScreen();
    auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("fullscreenWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Leaving fullscreen must never be what ends the program.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(owner_->windowTitle());
    window->setStyleSheet(QStringLiteral("background: black"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &FullscreenController::leave);
    window->installEventFilter(this);
    owner_->installEventFilter(this);
    window_ = window;

    window->setGeometry(screen->geometry());
    window->showFullScreen();
    window->raise();
    window->activateWindow();
    view_->setFocus();
    emit fullscreenChanged(true);
}

void FullscreenController::restore() {
    if (window_ == nullptr) {
        return;
    }
    QPointer<QWidget> window = window_;
    window_ = nullptr;
    window->removeEventFilter(this);
    if (owner_ != nullptr) {
        owner_->removeEventFilter(this);
    }
    if (view_ != nullptr && home_ != nullptr) {
        if (auto* layout = qobject_cast<QBoxLayout*>(home_->layout())) {
            layout->insertWidget(homeIndex_, view_);
        } else {
            view_->setParent(home_);
        }
        view_->show();
    }
    window->close();  // deletes it, empty now
    if (owner_ != nullptr && owner_->isVisible()) {
        owner_->activateWindow();
        // The user was watching: the player keeps the keys.
        if (view_ != nullptr) {
            view_->setFocus(Qt::OtherFocusReason);
        }
    }
    emit fullscreenChanged(false);
}

bool FullscreenController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        leave();
    } else if (watched == owner_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide)) {
        // Later, from the event loop: the window may be closing because it is being destroyed, and
        // then the view must not be put back into it (the page, and this with it, goes too).
        QMetaObject::invokeMethod(this, &FullscreenController::leave, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velmora::app
