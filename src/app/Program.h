#pragma once

#include <functional>

#include "app/MainWindow.h"
#include "app/web/QtWindowSystem.h"
#include "hosts/HostConfig.h"
#include "session/Session.h"
#include "settings/Settings.h"

namespace velmora::app {

// The program's parts in the order they are built and the reverse order they go: the window system
// (the page agent and the views use it), the session (AppState before any window exists), the main
// window (its construction runs the start-up work). Destroying it closes the window first and then
// runs the shut-down routine, the session's release of AppState. Needs a QApplication; UI thread.
class Program {
public:
    explicit Program(const hosts::HostConfig& hosts);
    // The settings in effect at start (their hosts become the session's).
    explicit Program(const settings::Settings& settings);
    ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    MainWindow& window() { return window_; }
    const MainWindow& window() const { return window_; }
    session::Session& session() { return session_; }

private:
    QtWindowSystem windows_;
    session::Session session_;
    MainWindow window_;
};

// The whole program: settings, start-up sequence, message loop, shut-down; the window's place is
// restored at the start and saved at the end. Returns the exit code, always 0.
// started, when given, runs once the main window is shown and before the loop starts; benchmarks and
// process-level tests use it to watch or drive the real program. It changes nothing otherwise.
int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& started = {});

}  // namespace velmora::app
