#pragma once

// The page of the player view, which behaves as a browser tab for video pages does:
// - fullscreen requests are granted (FullscreenController);
// - media play without a further gesture: the double-click that opened the page is the user's;
// - a window the page opens by itself never appears, and one the user asked for (a click on a link
//   that targets a new window) opens in this page instead;
// - a dialog is shown in the view and blocks nothing: alert() shows its text and returns, confirm()
//   and prompt() show theirs and are answered as cancelled, since no answer can be waited for without
//   stopping the program; a document that raises dialogs back to back loses the right to raise more
//   (DialogAllowance) until the next document. A leave-page question is answered "leave": the user's
//   next double-click always plays.

#include <QWebEnginePage>

#include "app/web/DialogAllowance.h"

class QWebEngineNewWindowRequest;

namespace velmora::app {

class FullscreenController;
class PlayerControl;

class PlayerPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit PlayerPage(QObject* parent = nullptr);

    FullscreenController& fullscreen() const { return *fullscreen_; }
    // The path to the page's video, in whichever frame it plays.
    PlayerControl& playerControl() const { return *playerControl_; }

signals:
    // A dialog's text has been shown in the view.
    void dialogShown(const QString& text);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void showDialog(const QString& text);

    FullscreenController* fullscreen_;
    PlayerControl* playerControl_;
    DialogAllowance allowance_;
    bool loadPending_ = false;  // a load has started and its document not yet replaced the current one
};

}  // namespace velmora::app
