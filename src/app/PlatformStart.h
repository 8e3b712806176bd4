#pragma once

#include <string>
#include <thread>

namespace velmora::app {

// What the window's first controls ask of the platform, begun on workers before they ask. The first
// control with a font, and the first label (whose text the accessibility bridge announces), each wait
// several milliseconds on the UI thread otherwise, before the window can be mapped.

// Fontconfig's configuration files and font caches, read on a worker while the application object
// connects to the display, which uses no font; then the family fontconfig chooses for Simplified
// Chinese sans-serif text. Made before the application object.
class FontconfigStart {
public:
    FontconfigStart();
    // Waits for the worker if await() did not.
    ~FontconfigStart();
    FontconfigStart(const FontconfigStart&) = delete;
    FontconfigStart& operator=(const FontconfigStart&) = delete;

    // Waits until fontconfig has its configuration (or has failed to read it: Qt then tries again and
    // reports it). Before the first font is used, so that nothing reads it twice at the same time.
    // Returns the Chinese family, empty when no installed font covers Simplified Chinese; the first
    // call only.
    std::string await();

private:
    std::string chineseFamily_;
    std::thread worker_;
};

// The session bus, connected on a worker while the window builds its controls: the accessibility
// bridge of the desktop platforms (AT-SPI, over that bus) connects at the first label, and then finds
// the connection made or being made. Needs the application object, and must go before it; does nothing
// on platforms without that bridge (offscreen).
class SessionBusStart {
public:
    SessionBusStart();
    // Waits for the worker: a bus that does not answer holds it as long as it would have held the
    // first label.
    ~SessionBusStart();
    SessionBusStart(const SessionBusStart&) = delete;
    SessionBusStart& operator=(const SessionBusStart&) = delete;

private:
    std::thread worker_;
};

}  // namespace velmora::app
