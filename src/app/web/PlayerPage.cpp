#include "app/web/PlayerPage.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "app/web/FullscreenController.h"
#include "app/web/LeavePageQuestion.h"
#include "app/web/PageNotice.h"
#include "app/web/PlayerControl.h"

namespace velmora::app {

PlayerPage::PlayerPage(QObject* parent)
    : QWebEnginePage(parent),
      fullscreen_(new FullscreenController(this)),
      playerControl_(new PlayerControl(this)) {
    settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The engine's pop-up blocker: a window.open() no user action caused gets null, as in a browser.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::newWindowRequested, this, &PlayerPage::onNewWindowRequested);
    // Each new document starts with the right to raise dialogs, as in a browser tab, and without the
    // previous document's message. It counts from the commit (the address changes): until then the
    // leaving document may still raise dialogs, under its own allowance.
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            loadPending_ = true;
        }
    });
    connect(this, &QWebEnginePage::urlChanged, this, [this] {
        if (!loadPending_) {
            return;  // a document changing its own address (history.pushState) is still the same one
        }
        loadPending_ = false;
        allowance_.restore();
        if (QWebEngineView* view = QWebEngineView::forPage(this)) {
            PageNotice::dismiss(view);
        }
    });
}

QWebEnginePage* PlayerPage::createWindow(WebWindowType /*type*/) {
    return nullptr;
}

void PlayerPage::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    if (request.isUserInitiated()) {
        setUrl(request.requestedUrl());
    }
}

void PlayerPage::javaScriptAlert(const QUrl& /*securityOrigin*/, const QString& msg) {
    showDialog(msg);
}

bool PlayerPage::javaScriptConfirm(const QUrl& /*securityOrigin*/, const QString& msg) {
    if (isLeavePageQuestion(msg)) {
        return true;
    }
    showDialog(msg);
    return false;
}

bool PlayerPage::javaScriptPrompt(const QUrl& /*securityOrigin*/, const QString& msg,
                                  const QString& /*defaultValue*/, QString* /*result*/) {
    showDialog(msg);
    return false;
}

void PlayerPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                          int lineNumber, const QString& sourceID) {
    if (!playerControl_->takeConsoleMessage(message)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
    }
}

void PlayerPage::showDialog(const QString& text) {
    if (!allowance_.take(DialogAllowance::Clock::now())) {
        return;
    }
    if (QWebEngineView* view = QWebEngineView::forPage(this)) {
        PageNotice::show(view, text);
    }
    emit dialogShown(text);
}

}  // namespace velmora::app
