#pragma once

// An embedded HTML view: an address that navigates, a document-complete signal and a handle in the
// window-system port whose child document window ("Internet Explorer_Server") answers with the page's
// document as an automation object.
//
// The view itself is a plain widget; its page and everything of Qt WebEngine behind it (ViewEngine) come
// from the web module (app/web/WebModule.h). A shown view starts loading the module on a thread of its
// own once its window has first been painted; the page, whose creation starts Qt WebEngine on the UI
// thread, is made only when first needed: an address set, page(), bridge() or player() called.
//
// The page loads even while the view is hidden (the loader view never shows): the engine's widget that
// draws it is only created the first time the view is shown, since a never-shown one would hold its page
// back. The view also tells its window from the start that it will hold a GPU-composed child: a window
// created without knowing that is destroyed and created again when the first engine widget arrives, and
// the user sees it vanish and come back.
//
// The server receives the address exactly as set (escapes such as "%61" included), which no QUrl-based
// navigation can promise: each navigation first loads a blank document, which then sends itself to the
// address from the isolated world. Only http and https addresses navigate; anything else (a javascript:
// address above all) leaves the view blank and raises nothing.
//
// The page's history starts at the address set: its first finished load drops the entries before it
// (the program never navigates back; the page's own navigations after it keep theirs).
//
// A page whose script never returns holds its renderer, and every later navigation with it: when the
// bridge went unanswered or the blank document does not take its navigation in time, a view that is
// not on screen (the loader) discards its page, which ends that renderer, and the next load gets a new
// one.

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/web/WebModule.h"
#include "page/Ports.h"
#include "text/Text.h"

class QWebEnginePage;

namespace velmora::app {

class DomBridge;
class PlayerPort;
class QtWindowSystem;

class HtmlView : public QWidget {
    Q_OBJECT

public:
    // Makes the view's page, a child of the given owner (in the web module's code).
    using PageFactory = std::function<QWebEnginePage*(QObject* owner)>;

    // windows must outlive the view. The page is of the role's kind.
    HtmlView(QtWindowSystem& windows, QWidget* parent, PageRole role);
    // makePage, when given, makes the page (a plain one otherwise).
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

    // All of them make the page when there is none yet. page() is nullptr and player() too when the web
    // module could not be loaded; bridge() needs the module.
    QWebEnginePage* page();
    DomBridge& bridge();
    // The player page as the window sees it; nullptr for a page of another kind.
    PlayerPort* player();
    // What the view's page is made as (the factory, when given, wins).
    PageRole role() const { return role_; }
    const PageFactory& pageFactory() const { return makePage_; }

signals:
    // A load has finished successfully. Raised from the event loop after the engine's own notification
    // (so handlers may call into the DOM), never in the middle of a DOM call, and not again for a
    // document that was written into until the next setAddress, so a handler that rewrites the page
    // cannot loop.
    void documentComplete();
    // The address set could not be loaded (refused, unreachable, cut off): raised at most once per
    // setAddress, and never after documentComplete for it. Handlers must not call into the DOM.
    void loadFailed();
    // The page has just been made (once per view).
    void pageCreated();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Makes the engine's half (and so the page); false when the module is not there.
    bool createEngine();

    QtWindowSystem& windows_;
    PageRole role_ = PageRole::Plain;
    PageFactory makePage_;
    std::unique_ptr<ViewEngine> engine_;
    QWidget* documentWindow_;
    page::WindowHandle handle_ = 0;
    QString address_;
    bool painted_ = false;
};

}  // namespace velmora::app
