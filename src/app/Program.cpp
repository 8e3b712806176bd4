#include "app/Program.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

#include "app/QtLog.h"

namespace velmora::app {

Program::Program(const scrape::HostConfig& hosts)
    : session_({.hosts = hosts, .windows = &windows_}), window_(windows_, session_) {
}

int runProgram(int argc, char** argv, const std::function<void(MainWindow&)>& started) {
    // Qt WebEngine shares its GL context with the widgets; this must precede the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QApplication application(argc, argv);
    const QtLogBinding log;
    // Qt WebEngine describes its GL set-up at every start; QT_LOGGING_RULES still turns it back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The desktop matches the windows to the installed entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.velmora.Velmora.svg")));
    {
        Program program(scrape::hostConfigFromEnvironment());
        program.window().show();
        if (started) {
            started(program.window());
        }
        QApplication::exec();
    }
    return 0;
}

}  // namespace velmora::app
