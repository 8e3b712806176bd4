#pragma once

// Lets a page go fullscreen: while it is, the page's view fills the screen in a frameless window of its
// own, sized to the screen itself so that it fills it with or without a window manager. Esc, closing
// that window, the page's own exit, a navigation or a crashed renderer bring the view back to the place
// it came from. The window the view came from is never touched, so it comes back exactly as it was.

#include <QPointer>

#include "app/web/Fullscreen.h"

class QWebEngineFullScreenRequest;
class QWebEnginePage;
class QWebEngineView;

namespace velmora::app {

class FullscreenController : public Fullscreen {
    Q_OBJECT

public:
    // Grants the page's fullscreen requests from now on; a child of page.
    explicit FullscreenController(QWebEnginePage* page);
    ~FullscreenController() override;
    FullscreenController(const FullscreenController&) = delete;
    FullscreenController& operator=(const FullscreenController&) = delete;

    bool isFullscreen() const override { return window_ != nullptr; }
    QWidget* window() const override { return window_; }
    void leave() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onRequest(QWebEngineFullScreenRequest request);
    void enter();
    void restore();

    QWebEnginePage* page_;
    QPointer<QWidget> window_;
    QPointer<QWebEngineView> view_;
    QPointer<QWidget> home_;   // the view's parent before fullscreen
    QPointer<QWidget> owner_;  // the top-level window home_ sits in
    int homeIndex_ = -1;       // the view's place in home_'s layout
};

}  // namespace velmora::app
