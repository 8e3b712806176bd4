#pragma once

// The web module's half of an HtmlView (see HtmlView.h for what the view promises): the page and its
// DOM bridge, the blank document each navigation starts from, the load reports turned into the view's
// documentComplete and loadFailed, the engine's widget inside the view's document window, and the
// replacement of a renderer that stopped answering.

#include <QObject>
#include <QString>

#include "app/web/HtmlView.h"
#include "app/web/WebModule.h"

class QTimer;
class QWebEnginePage;
class QWebEngineView;

namespace velmora::app {

class DomBridge;

class HtmlViewEngine final : public QObject, public ViewEngine {
    Q_OBJECT

public:
    // Makes the page: makePage's, when given, else one of the role's kind. view outlives this object.
    HtmlViewEngine(HtmlView& view, PageRole role, const HtmlView::PageFactory& makePage);
    ~HtmlViewEngine() override;
    HtmlViewEngine(const HtmlViewEngine&) = delete;
    HtmlViewEngine& operator=(const HtmlViewEngine&) = delete;

    void navigate() override;
    page::ObjectRef requestDocument(int timeoutMs) override;
    void abandonQueries() override;
    void showView() override;
    QWebEnginePage* page() override { return page_; }
    DomBridge& bridge() override { return *bridge_; }
    PlayerPort* player() override;

private:
    enum class Step {
        Idle,        // nothing set, or a refused address
        Blanking,    // waiting for the blank document that will run the navigation
        Navigating,  // the blank document has sent itself to the address
    };

    void startBlankStep();
    void probeBlankDocument();
    void onBlankWatchExpired();
    void replaceHungRenderer();
    void onLoadFinished(bool ok);
    void onBridgeIdle();
    void queueDelivery();
    void deliverPendingComplete();

    HtmlView& view_;
    QWebEnginePage* page_ = nullptr;
    DomBridge* bridge_ = nullptr;
    QWebEngineView* engineView_ = nullptr;
    Step step_ = Step::Idle;
    // Numbers the blank documents, so that an answer from an earlier one is not taken for the current.
    unsigned blankStep_ = 0;
    QString blankUrl_;
    int blankRetries_ = 0;
    QTimer* blankWatch_;
    bool loadedOnce_ = false;
    bool written_ = false;
    bool completePending_ = false;
    // The address set has completed or failed: no failure is reported for it any more.
    bool settled_ = false;
    bool deliveryQueued_ = false;
    bool historyPruned_ = false;  // the history before the address set has been dropped
};

}  // namespace velmora::app
