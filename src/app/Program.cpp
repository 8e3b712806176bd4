#include "app/Program.h"

#include <QApplication>
#include <memory>

#include "app/MainWindow.h"
#include "app/web/QtWindowSystem.h"
#include "scrape/AppState.h"
#include "scrape/HostConfig.h"

namespace velmora::app {

namespace {

// The shut-down routine, armed right after the state is built: it runs on the way out, after the window
// (and with it every worker's access to the controls) is gone.
class ReleaseAtExit {
public:
    explicit ReleaseAtExit(scrape::AppState& state) : state_(state) {}
    ~ReleaseAtExit() { scrape::releaseAppState(state_); }
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

private:
    scrape::AppState& state_;
};

}  // namespace

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& started) {
    // Qt WebEngine shares its GL context with the widgets; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    // Declared first so that it outlives the views and the page agent that use it.
    QtWindowSystem windows;

    // Shared with the workers: one still running after the shut-down finds its state emptied, not freed.
    auto state = std::make_shared<scrape::AppState>();
    scrape::initAppState(*state, windows);
    const ReleaseAtExit releaseAtExit(*state);

    {
        MainWindow window(windows, state, scrape::hostConfigFromEnvironment());
        window.show();
        if (started) {
            started(window);
        }
        QApplication::exec();
    }
    return 0;
}

}  // namespace velmora::app
