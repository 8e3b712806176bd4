#pragma once

// The page of the player view, which behaves as a browser tab for video pages does:
// - fullscreen requests are granted (FullscreenController);
// - media play without a further gesture: the double-click that opened the page is the user's;
// - a window the page opens by itself never appears, and one the user asked for (a click on a link
//   or a form that targets a new window) opens in this page instead, with its method, body and
//   referrer, but only at a web address: any other scheme is refused (addressRefused);
// - the page itself goes only to web addresses: a redirect or a script that sends it to qrc: (the
//   program's own resources), view-source:, file: or any other scheme is refused (navigationRefused);
//   its frames may also hold about:, data: and blob: documents, which are the page's own;
// - a dialog is shown in the view and blocks nothing: alert() shows its text and returns, confirm()
//   and prompt() show theirs and are answered as cancelled, since no answer can be waited for without
//   stopping the program; a document that raises dialogs back to back, or too many in all, loses the
//   right to raise more (DialogAllowance) until the next document. A leave-page question is answered
//   "leave": the user's next double-click always plays.
//
// Whether the document changed is asked of the document itself, at each address change, finished load
// and dialog: a mark it keeps in the isolated world, which the page's own scripts cannot reach and
// which only a new document lacks. Address changes alone are no measure: history.pushState and fragments
// change the address of the same document, and a navigation that starts may never commit (a download).

#include <QUrl>
#include <QWebEnginePage>
#include <functional>
#include <memory>

#include "app/web/DialogAllowance.h"
#include "app/web/PagePlayerControl.h"

class QWebEngineNewWindowRequest;

namespace velmora::app {

class FullscreenController;
class PlayerPort;

class PlayerPage : public QWebEnginePage {
    Q_OBJECT

public:
    using Now = std::function<DialogAllowance::Clock::time_point()>;

    // now tells the time the dialog allowance counts by.
    explicit PlayerPage(QObject* parent = nullptr, Now now = &DialogAllowance::Clock::now);
    ~PlayerPage() override;
    PlayerPage(const PlayerPage&) = delete;
    PlayerPage& operator=(const PlayerPage&) = delete;

    FullscreenController& fullscreen() const { return *fullscreen_; }
    // The path to the page's video, in whichever frame it plays.
    PagePlayerControl& playerControl() const { return *playerControl_; }
    // The page as the window sees it (both of the above, and the refused addresses).
    PlayerPort& port() const { return *port_; }

signals:
    // A dialog's text has been shown in the view.
    void dialogShown(const QString& text);
    // The user asked the page for a new window at an address that is not a web address; nothing opened.
    void addressRefused(const QUrl& address);
    // The page (its top frame) was to go to an address that is not a web address; it stayed where it was.
    void navigationRefused(const QUrl& address);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    struct DocumentMark {
        QString mark;  // empty: no answer
        bool blank = false;
    };

    void showDialog(const QString& text);
    void checkDocument();
    // Asks the current document for its mark; then runs onAnswer with it.
    void askDocument(std::function<void(const DocumentMark&)> onAnswer);
    void noteDocument(const QString& mark);

    FullscreenController* fullscreen_;
    Now now_;
    PagePlayerControl* playerControl_;
    PlayerPort* port_;
    DialogAllowance allowance_;
    QString document_;  // the mark of the document the allowance and the notice belong to
    // False once this page is destroyed; shared with the calls the engine may still answer.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int dialogsAsking_ = 0;  // dialogs waiting for their document's answer
};

}  // namespace velmora::app
