/*
 * Keeps a page from reaching the user: the constructor turns off sound, script windows and
 * fullscreen, and the overrides answer the engine's remaining requests at once, with nothing
 * shown.
 */
#include "app/web/LoaderPage.h"

#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>

#include "app/web/LeavePageQuestion.h"

namespace velmora::app {

LoaderPage::LoaderPage(QObject* parent) : QWebEnginePage(parent) {
    setAudioMuted(true);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

// Null means no page takes the new window; the setting in the constructor covers only windows that
// scripts open unprompted.
QWebEnginePage* LoaderPage::createWindow(WebWindowType /*type*/) {
    return nullptr;
}

void LoaderPage::javaScriptAlert(const QUrl& /*securityOrigin*/, const QString& /*msg*/) {
}

bool LoaderPage::javaScriptConfirm(const QUrl& /*securityOrigin*/, const QString& msg) {
    return isLeavePageQuestion(msg);
}

// The result pointer stays unwritten, since false already means cancelled.
bool LoaderPage::javaScriptPrompt(const QUrl& /*securityOrigin*/, const QString& /*msg*/,
                                  const QString& /*defaultValue*/, QString* /*result*/) {
    return false;
}

}  // namespace velmora::app
