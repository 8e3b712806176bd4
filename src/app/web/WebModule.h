#pragma once

// Qt WebEngine lives in a module of its own (libvelmora-web.so), which the program loads after its
// window is on screen: the executable links no Qt WebEngine library, so its start binds only what a
// widgets program binds, and the engine's libraries load on a thread of their own while the window
// answers. The window reaches the module only through the interfaces below and the ones they hand out
// (PlayerPort, PlayerControl, Fullscreen); the module's classes use the program's own (the window
// system, the log), which the executable exports for it.
//
// The module's Qt WebEngine needs Qt::AA_ShareOpenGLContexts set before the application object
// (runProgram does).

#include <QString>

#include "page/Ports.h"

class QWebEnginePage;
class QWidget;

namespace velmora::app {

class DomBridge;
class HtmlView;
class PlayerPort;

// What an HtmlView's page is for.
enum class PageRole {
    Plain,   // a page with the engine's defaults
    Loader,  // the hidden loader view's (LoaderPage)
    Player,  // the player view's (PlayerPage)
};

// The engine's half of an HtmlView: its page, the bridge into the page's documents, the navigation
// steps and the engine's view widget. Made by the module for one HtmlView, which it reports to.
class ViewEngine {
public:
    virtual ~ViewEngine() = default;

    // The view has stored the address (HtmlView::addressText) and wants it loaded.
    virtual void navigate() = 0;
    virtual page::ObjectRef requestDocument(int timeoutMs) = 0;
    virtual void abandonQueries() = 0;
    // The view is on screen: the engine's widget is made inside the view's document window.
    virtual void showView() = 0;

    virtual QWebEnginePage* page() = 0;
    virtual DomBridge& bridge() = 0;
    // The player role's page as the window sees it; nullptr for the other roles.
    virtual PlayerPort* player() = 0;

protected:
    ViewEngine() = default;
    ViewEngine(const ViewEngine&) = default;
    ViewEngine& operator=(const ViewEngine&) = default;
};

class WebModule {
public:
    virtual ~WebModule() = default;
    // The engine half for view; the page is made now (which starts Qt WebEngine the first time).
    virtual ViewEngine* makeView(HtmlView& view, PageRole role) = 0;

protected:
    WebModule() = default;
    WebModule(const WebModule&) = default;
    WebModule& operator=(const WebModule&) = default;
};

// The module's entry point, which it exports by this name.
using WebModuleEntry = WebModule* (*)();
inline constexpr const char* kWebModuleEntry = "velmora_web_module";

// Starts loading the module on a thread of its own, once; returns at once. UI thread.
void loadWebModuleInBackground();
// The module, loading it on the calling thread first when it is not loaded yet (waiting for a load in
// progress); nullptr when it cannot be loaded (the reason is logged once). UI thread.
WebModule* webModule();

}  // namespace velmora::app
