// The web module's entry point: the program looks it up by name once the module is loaded (or finds it
// linked in, as the tests have it).

#include <QOpenGLContext>
#include <QQuickWindow>

#include "app/web/HtmlView.h"
#include "app/web/HtmlViewEngine.h"
#include "app/web/WebModule.h"

namespace velmora::app {

namespace {

class EngineModule final : public WebModule {
public:
    // Before the first view: without shared GL contexts (no GPU, app/GraphicsPath.h) the engine's widget
    // draws in software, which also keeps Chromium off OpenGL.
    EngineModule() {
        if (QOpenGLContext::globalShareContext() == nullptr) {
            QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
        }
    }

    ViewEngine* makeView(HtmlView& view, PageRole role) override {
        return new HtmlViewEngine(view, role, view.pageFactory());
    }
};

}  // namespace

}  // namespace velmora::app

extern "C" __attribute__((visibility("default"))) velmora::app::WebModule* velmora_web_module() {
    static velmora::app::EngineModule module;
    return &module;
}
