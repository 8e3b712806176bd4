#include "app/Program.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

#include <malloc.h>

#include "app/ChineseFont.h"
#include "app/GraphicsPath.h"
#include "app/PlatformStart.h"
#include "app/QtLog.h"
#include "app/WindowPlacement.h"
#include "settings/FilePaths.h"
#include "settings/SettingsFile.h"
#include "settings/WindowState.h"

namespace velmora::app {

Program::Program(const hosts::HostConfig& hosts) : Program(settings::Settings{.hosts = hosts}) {
}

Program::Program(const settings::Settings& settings)
    : session_({.hosts = settings.hosts, .windows = &windows_}), window_(windows_, session_, settings) {
}

namespace {

// Blocks from this size on are mapped on their own and go back to the system when freed. Without a
// fixed threshold the C library raises it after each large free, and Chromium's large buffers, made
// and freed with every page and video, then stay in the heap: the process grew about a megabyte an
// episode though what it used stayed flat.
constexpr int kOwnMappingBytes = 128 * 1024;

}  // namespace

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& started) {
    // Before any thread of the engine allocates.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);  // NOLINT(concurrency-mt-unsafe): no other thread yet
    FontconfigStart fonts;
    // With a GPU, Qt WebEngine shares its GL context with the widgets; this must precede the application
    // object. Without one it draws in software (app/GraphicsPath.h).
    if (hardwareOpenGL()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    const QApplication application(argc, argv);
    const SessionBusStart bus;
    const QtLogBinding log;
    // Qt WebEngine describes its GL set-up at every start; QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The desktop matches the windows to the installed entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    const settings::LoadedSettings loaded =
        settings::loadSettings(settings::settingsFilePath(settings::environmentLookup));
    const std::string statePath = settings::windowStateFilePath(settings::environmentLookup);
    preferChineseFamily(fonts.await());
    {
        Program program(settings::withEnvironment(loaded, settings::environmentLookup).values);
        MainWindow& window = program.window();
        // The window icon once the window is on the screen: drawing it from its SVG at every size the
        // desktop may ask for is a good part of what showing the window would otherwise cost.
        QObject::connect(&window, &MainWindow::firstPainted, [] {
            QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.velmora.Velmora.svg")));
        });
        if (const auto placement = settings::loadWindowState(statePath)) {
            restorePlacement(window, *placement, availableScreens());
        }
        window.show();
        window.reportSettingsProblem(QString::fromStdString(settings::describeProblem(loaded)));
        if (started) {
            started(window);
        }
        QApplication::exec();
        settings::saveWindowState(statePath, placementOf(window));
    }
    return 0;
}

}  // namespace velmora::app
