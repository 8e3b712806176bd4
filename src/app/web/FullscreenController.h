#pragma once

// Lets a page go fullscreen: while it is, the page's view fills the screen in a frameless window of its
// own, sized to the screen itself so that it fills it with or without a window manager. Esc, closing
// that window, the page's own exit, a navigation or a crashed renderer bring the view back to the place
// it came from. The window the view came from is never touched, so it comes back exactly as it was.

#include <QObject>
#include <QPointer>

class QWebEngineFullScreenRequest;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace velmora::app {

class FullscreenController : public QObject {
    Q_OBJECT

public:
    // Grants the page's fullscreen requests from now on; a child of page.
    explicit FullscreenController(QWebEnginePage* page);
    ~FullscreenController() override;
    FullscreenController(const FullscreenController&) = delete;
    FullscreenController& operator=(const FullscreenController&) = delete;

    bool isFullscreen() const { return window_ != nullptr; }
    // The window that fills the screen while fullscreen, else nullptr.
    QWidget* window() const { return window_; }

    // Brings the view back at once and tells the page it is no longer fullscreen.
    void leave();

signals:
    void fullscreenChanged(bool fullscreen);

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
