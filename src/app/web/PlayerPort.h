#pragma once

// The player page as the window and playback see it: the path to its video, its fullscreen, the
// addresses it refused to open or go to, and its loads. PlayerPage, in the web module, is the page itself.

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
    // The page (its top frame) was to go to an address that is not a web address; it stayed where it was.
    void navigationRefused(const QUrl& address);
    // The page started loading address.
    void loadStarted(const QUrl& address);
    // A load of address stopped (was ended, not finished or failed) while the page still held the
    // program's blank document: it led nowhere.
    void loadEndedWithoutPage(const QUrl& address);
};

}  // namespace velmora::app
