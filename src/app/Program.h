#pragma once

#include <functional>

namespace velmora::app {

class MainWindow;

// The whole program: start-up sequence, message loop, shut-down; returns the exit code, always 0.
// started, when given, runs once the main window is shown and before the loop starts; benchmarks and
// process-level tests use it to watch or drive the real program. It changes nothing otherwise.
int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& started = {});

}  // namespace velmora::app
