#include "app/web/PlayerPage.h"

#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>

#include "app/web/FullscreenController.h"
#include "app/web/LeavePageQuestion.h"
#include "app/web/NavigationScript.h"
#include "app/web/PageNotice.h"
#include "app/web/PagePlayerControl.h"
#include "app/web/PlayerPort.h"
#include "base/Log.h"

namespace velmora::app {

namespace {

// Gives the document a mark on first asking and answers with it.
const QString kDocumentMarkScript = QStringLiteral(R"JS((function () {
  if (!globalThis.__velmoraDocument) {
    globalThis.__velmoraDocument = Date.now() + ':' + String(Math.random()).slice(2);
  }
  return [globalThis.__velmoraDocument, location.protocol];
})())JS");

// A page raising dialogs in a loop has at most this many waiting for their document's answer; the rest
// are dropped unseen (more could never be shown anyway).
constexpr int kMaxDialogsAsking = 2 * DialogAllowance::kBurst;

class PagePort : public PlayerPort {
public:
    explicit PagePort(PlayerPage* page) : PlayerPort(page), page_(page) {
        connect(page, &PlayerPage::addressRefused, this, &PlayerPort::addressRefused);
        connect(page, &PlayerPage::navigationRefused, this, &PlayerPort::navigationRefused);
        connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& loading) {
            if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                emit loadStarted(loading.url());
            } else if (loading.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
                       page_->url().scheme() == QLatin1String("about")) {
                emit loadEndedWithoutPage(loading.url());
            }
        });
    }
    PlayerControl& playerControl() const override { return page_->playerControl(); }
    Fullscreen& fullscreen() const override { return page_->fullscreen(); }

private:
    PlayerPage* page_;
};

}  // namespace

PlayerPage::PlayerPage(QObject* parent, Now now)
    : QWebEnginePage(parent),
      fullscreen_(new FullscreenController(this)),
      now_(std::move(now)),
      playerControl_(new PagePlayerControl(this)),
      port_(new PagePort(this)) {
    settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    // The engine's pop-up blocker: a window.open() no user action caused gets null, as in a browser.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::newWindowRequested, this, &PlayerPage::onNewWindowRequested);
    // The address of a navigation the program starts may change before its document commits: a
    // finished load is checked too.
    connect(this, &QWebEnginePage::urlChanged, this, &PlayerPage::checkDocument);
    connect(this, &QWebEnginePage::loadFinished, this, &PlayerPage::checkDocument);
    // The engine drops the questions a renderer that ended had not answered.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] { dialogsAsking_ = 0; });
}

PlayerPage::~PlayerPage() {
    *alive_ = false;
}

QWebEnginePage* PlayerPage::createWindow(WebWindowType /*type*/) {
    return nullptr;
}

// Chromium lets a server's redirect or a page's script reach qrc:, a scheme Qt registers for the
// program's own resources (the control script among them), and view-source:; the engine itself
// refuses data: and file: for the top frame. The program's own navigations start at about:blank.
bool PlayerPage::acceptNavigationRequest(const QUrl& url, NavigationType /*type*/, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    const bool blank = url.toString(QUrl::RemoveQuery) == QLatin1String("about:blank");
    const bool framed = scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
                        scheme == QLatin1String("blob");
    if (web || (isMainFrame ? blank : framed)) {
        return true;
    }
    base::logWarning(base::LogArea::Player,
                     std::string("refused ") + (isMainFrame ? "the page's" : "a frame's") +
                         " navigation to " + url.toString(QUrl::FullyEncoded).left(200).toStdString());
    if (isMainFrame) {
        emit navigationRefused(url);
    }
    return false;
}

// openIn hands the engine's own request to this page: a form's POST and its body, and the referrer,
// arrive as the page sent them. A browser refuses a page's top-level navigation to data: and the like;
// a navigation the program starts itself would skip that rule, so only web addresses go on.
void PlayerPage::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    if (!request.isUserInitiated()) {
        return;
    }
    const QUrl address = request.requestedUrl();
    if (!isWebAddress(address.toString(QUrl::FullyEncoded))) {
        base::logWarning(
            base::LogArea::Player,
            "refused a new window at " + address.toString(QUrl::FullyEncoded).left(200).toStdString());
        emit addressRefused(address);
        return;
    }
    request.openIn(this);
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

// A dialog counts against the document that is current when the renderer answers after it, which is
// the one that raised it unless a navigation committed in between: the blank document every
// navigation of the program starts with raises none, so a dialog answered from it came from the
// document that was leaving and is dropped.
void PlayerPage::showDialog(const QString& text) {
    if (dialogsAsking_ >= kMaxDialogsAsking) {
        return;
    }
    ++dialogsAsking_;
    askDocument([this, text](const DocumentMark& mark) {
        dialogsAsking_ = std::max(0, dialogsAsking_ - 1);
        if (mark.mark.isEmpty() || mark.blank) {
            return;
        }
        noteDocument(mark.mark);
        if (!allowance_.take(now_())) {
            return;
        }
        if (QWebEngineView* view = QWebEngineView::forPage(this)) {
            PageNotice::show(view, text);
        }
        emit dialogShown(text);
    });
}

void PlayerPage::checkDocument() {
    askDocument([this](const DocumentMark& mark) { noteDocument(mark.mark); });
}

// The document gets a mark on first asking and answers with it. The isolated world's globals belong
// to one document: a new document starts without the mark, the same one keeps it whatever its address.
void PlayerPage::askDocument(std::function<void(const DocumentMark&)> onAnswer) {
    runJavaScript(kDocumentMarkScript, QWebEngineScript::ApplicationWorld,
                  [alive = alive_, onAnswer = std::move(onAnswer)](const QVariant& answer) {
                      // The engine answers pending calls while the base class is destroyed: this page
                      // is gone by then, and not even a QPointer to it may be read.
                      if (!*alive) {
                          return;
                      }
                      const QStringList parts = answer.toStringList();
                      if (parts.size() != 2) {
                          onAnswer({});  // the document went before it could answer
                          return;
                      }
                      onAnswer({parts.at(0), parts.at(1) == QLatin1String("about:")});
                  });
}

// Each new document starts with the right to raise dialogs, as in a browser tab, and without the
// previous document's message.
void PlayerPage::noteDocument(const QString& mark) {
    if (mark.isEmpty() || mark == document_) {
        return;
    }
    document_ = mark;
    allowance_.restore();
    if (QWebEngineView* view = QWebEngineView::forPage(this)) {
        PageNotice::dismiss(view);
    }
}

}  // namespace velmora::app
