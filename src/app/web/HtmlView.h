#pragma once

// An embedded HTML view: an address that navigates, a document-complete signal and a handle in the
// window-system port whose child document window ("Internet Explorer_Server") answers with the page's
// document as an automation object.
//
// The page loads even while the view is hidden (the loader view never shows): the QWebEngineView that
// draws it is only created the first time the view is shown, since a never-shown QWebEngineView would
// hold its page back.

#include <QString>
#include <QUrl>
#include <QWidget>

#include "page/Ports.h"
#include "text/Text.h"

class QWebEnginePage;
class QWebEngineView;

namespace velmora::app {

class DomBridge;
class QtWindowSystem;

class HtmlView : public QWidget {
    Q_OBJECT

public:
    // windows must outlive the view.
    explicit HtmlView(QtWindowSystem& windows, QWidget* parent = nullptr);
    ~HtmlView() override;

    void setAddress(const QString& address);
    // A GBK address, as the core builds them.
    void setAddress(const Text& address);
    QUrl address() const;

    // The view's handle for PageAgent::bind.
    page::WindowHandle handle() const { return handle_; }
    // The child window that holds the document.
    QWidget* documentWindow() const { return documentWindow_; }

    // The current document as an automation object; empty before the first finished load or when the
    // renderer does not answer within timeoutMs.
    page::ObjectRef requestDocument(int timeoutMs);

    QWebEnginePage* page() const { return page_; }
    DomBridge& bridge() const { return *bridge_; }

signals:
    // A load has finished successfully. Raised from the event loop after the engine's own notification
    // (so handlers may call into the DOM), never in the middle of a DOM call, and not again for a
    // document that was written into until the next setAddress, so a handler that rewrites the page
    // cannot loop.
    void documentComplete();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onLoadFinished(bool ok);
    void onBridgeIdle();
    void queueDelivery();
    void deliverPendingComplete();

    QtWindowSystem& windows_;
    QWebEnginePage* page_;
    DomBridge* bridge_;
    QWidget* documentWindow_;
    QWebEngineView* view_ = nullptr;
    page::WindowHandle handle_ = 0;
    bool loadedOnce_ = false;
    bool written_ = false;
    bool completePending_ = false;
    bool deliveryQueued_ = false;
};

}  // namespace velmora::app
