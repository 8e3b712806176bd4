// Velmora: find titles on the portal, list their episodes, play them through a playback line.

#include <QApplication>
#include <memory>

#include "app/MainWindow.h"
#include "app/web/QtWindowSystem.h"
#include "scrape/AppState.h"
#include "scrape/HostConfig.h"

namespace {

// The shut-down routine, armed right after the state is built: it runs on the way out of main, after
// the window (and with it every worker's access to the controls) is gone.
class ReleaseAtExit {
public:
    explicit ReleaseAtExit(velmora::scrape::AppState& state) : state_(state) {}
    ~ReleaseAtExit() { velmora::scrape::releaseAppState(state_); }
    ReleaseAtExit(const ReleaseAtExit&) = delete;
    ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;

private:
    velmora::scrape::AppState& state_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    velmora::app::QtWindowSystem windows;

    // Shared with the workers: one that outlives main still finds its state, emptied.
    auto state = std::make_shared<velmora::scrape::AppState>();
    velmora::scrape::initAppState(*state, windows);
    const ReleaseAtExit releaseAtExit(*state);

    {
        velmora::app::MainWindow window(windows, state, velmora::scrape::hostConfigFromEnvironment());
        window.show();
        QApplication::exec();
    }
    return 0;
}
