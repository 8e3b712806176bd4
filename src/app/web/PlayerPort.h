#pragma once

// The player page as the window and playback see it: the path to its video, its fullscreen, and the
// addresses it refused to open. PlayerPage, in the web module, is the page itself.

#include <QObject>
#include <QUrl>

namespace velmora::app {

class Fullscreen;
class PlayerControl;

class PlayerPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual PlayerControl& playerControl() const = 0;
    virtual Fullscreen& fullscreen() const = 0;

signals:
    // The user asked the page for a new window at an address that is not a web address; nothing opened.
    void addressRefused(const QUrl& address);
};

}  // namespace velmora::app
