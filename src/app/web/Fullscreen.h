#pragma once

// The player page's fullscreen as the window sees it (FullscreenController, in the web module, does it).

#include <QObject>

class QWidget;

namespace velmora::app {

class Fullscreen : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isFullscreen() const = 0;
    // The window that fills the screen while fullscreen, else nullptr.
    virtual QWidget* window() const = 0;
    // Brings the view back at once and tells the page it is no longer fullscreen.
    virtual void leave() = 0;

signals:
    void fullscreenChanged(bool fullscreen);
};

}  // namespace velmora::app
