#pragma once

// An embedded HTML view: an address that navigates, a document-complete signal and a handle in the
// window-system port whose child document window ("Internet Explorer_Server") answers with the page's
// document as an automation object.
//
// The page loads even while the view is hidden (the loader view never shows): the QWebEngineView that
// draws it is only created the first time the view is shown, since a never-shown QWebEngineView would
// hold its page back.
//
// Creating the first page starts Qt WebEngine, which holds the UI thread for about a second; so the page
// is made only when first needed (an address set, page() or bridge() called) or, for a shown view, right
// after its window has first been painted. The view also tells its window from the start that it will
// hold a GPU-composed child: a window created without knowing that is destroyed and created again when
// the first engine widget arrives, and the user sees it vanish and come back.
//
// The server receives the address exactly as set (escapes such as "%61" included), which no QUrl-based
// navigation can promise: each navigation first loads a blank document, which then sends itself to the
// address from the isolated world. Only http and https addresses navigate; anything else (a javascript:
// address above all) leaves the view blank and raises nothing.
//
// A page whose script never returns holds its renderer, and every later navigation with it: when the
// bridge went unanswered or the blank document does not take its navigation in time, a view that is
// not on screen (the loader) discards its page, which ends that renderer, and the next load gets a new
// one.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "page/Ports.h"
#include "text/Text.h"

class QTimer;
class QWebEnginePage;
class QWebEngineView;

namespace velmora::app {

class DomBridge;
class QtWindowSystem;

class HtmlView : public QWidget {
    Q_OBJECT

public:
    // Makes the view's page, a child of the given owner.
    using PageFactory = std::function<QWebEnginePage*(QObject* owner)>;

    // windows must outlive the view. makePage, when given, makes the page (a plain one otherwise).
    explicit HtmlView(QtWindowSystem& windows, QWidget* parent = nullptr, PageFactory makePage = {});
    ~HtmlView() override;

    void setAddress(const QString& address);
    // A GBK address, as the core builds them.
    void setAddress(const Text& address);
    // The address last set, as set; address() is the same as a QUrl (which may fold escapes).
    const QString& addressText() const { return address_; }
    QUrl address() const { return QUrl(address_); }

    // The view's handle for PageAgent::bind.
    page::WindowHandle handle() const { return handle_; }
    // The child window that holds the document.
    QWidget* documentWindow() const { return documentWindow_; }

    // The current document as an automation object; empty before the first finished load of an address
    // or when the renderer does not answer within timeoutMs.
    page::ObjectRef requestDocument(int timeoutMs);

    // Ends the DOM queries on the current document: one waiting returns at once, later ones fail.
    void abandonQueries();

    // Both make the page when there is none yet.
    QWebEnginePage* page();
    DomBridge& bridge();

signals:
    // A load has finished successfully. Raised from the event loop after the engine's own notification
    // (so handlers may call into the DOM), never in the middle of a DOM call, and not again for a
    // document that was written into until the next setAddress, so a handler that rewrites the page
    // cannot loop.
    void documentComplete();
    // The address set could not be loaded (refused, unreachable, cut off): raised at most once per
    // setAddress, and never after documentComplete for it. Handlers must not call into the DOM.
    void loadFailed();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Step {
        Idle,        // nothing set, or a refused address
        Blanking,    // waiting for the blank document that will run the navigation
        Navigating,  // the blank document has sent itself to the address
    };

    void createPage();
    void createView();
    void startBlankStep();
    void probeBlankDocument();
    void onBlankWatchExpired();
    void replaceHungRenderer();
    void onLoadFinished(bool ok);
    void onBridgeIdle();
    void queueDelivery();
    void deliverPendingComplete();

    QtWindowSystem& windows_;
    PageFactory makePage_;
    QWebEnginePage* page_ = nullptr;
    DomBridge* bridge_ = nullptr;
    QWidget* documentWindow_;
    QWebEngineView* view_ = nullptr;
    page::WindowHandle handle_ = 0;
    QString address_;
    Step step_ = Step::Idle;
    // Numbers the blank documents, so that an answer from an earlier one is not taken for the current.
    unsigned blankStep_ = 0;
    QString blankUrl_;
    int blankRetries_ = 0;
    QTimer* blankWatch_;
    bool startQueued_ = false;
    bool loadedOnce_ = false;
    bool written_ = false;
    bool completePending_ = false;
    // The address set has completed or failed: no failure is reported for it any more.
    bool settled_ = false;
    bool deliveryQueued_ = false;
};

}  // namespace velmora::app
