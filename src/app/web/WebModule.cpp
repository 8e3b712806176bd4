#include "app/web/WebModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <dlfcn.h>

#include "app/QtLog.h"

namespace velmora::app {

namespace {

// Where the module may be: beside the program (the build tree), where the install puts it relative to
// the program's folder, and the build tree's own (benchmarks and tests run from other folders).
QStringList moduleFiles() {
    const QString folder = QCoreApplication::applicationDirPath();
    return {folder + QStringLiteral("/" VELMORA_WEB_MODULE_FILE),
            folder + QStringLiteral("/" VELMORA_WEB_MODULE_INSTALL_DIR "/" VELMORA_WEB_MODULE_FILE),
            QStringLiteral(VELMORA_WEB_MODULE_BUILD_DIR "/" VELMORA_WEB_MODULE_FILE)};
}

struct ModuleLoad {
    std::mutex mutex;
    std::condition_variable finished;
    bool started = false;
    bool done = false;
    WebModule* module = nullptr;
};

ModuleLoad& moduleLoad() {
    static ModuleLoad load;
    return load;
}

// Drawing in software on purpose (app/GraphicsPath.h), the program hears Qt WebEngine advise shared GL
// contexts when it loads and report that it found no GL to draw with when it starts; both are the
// choice made, not a fault, so they are left out of the user's terminal. Everything else passes on.
std::atomic<QtMessageHandler> previousHandler = nullptr;

void dropSoftwareDrawingNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")) ||
         message.startsWith(QLatin1String("No suitable graphics backend found")))) {
        return;
    }
    // Another thread's message may come before the previous handler is known.
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

// Loads and binds the module and every library it needs (Qt WebEngine's), all symbols at once, so that
// none is bound later on the UI thread.
WebModule* loadModule() {
    // Linked into the executable (the tests): nothing to load.
    if (auto* entry = reinterpret_cast<WebModuleEntry>(dlsym(RTLD_DEFAULT, kWebModuleEntry))) {
        return entry();
    }
    QElapsedTimer timer;
    timer.start();
    QString reasons;
    for (const QString& file : moduleFiles()) {
        if (!QFileInfo(file).isFile()) {
            continue;
        }
        QLibrary library(file);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (QOpenGLContext::globalShareContext() == nullptr && previousHandler.load() == nullptr) {
            previousHandler = qInstallMessageHandler(dropSoftwareDrawingNotes);
        }
        if (!library.load()) {
            reasons += QStringLiteral(" ") + library.errorString();
            continue;
        }
        if (auto* entry = reinterpret_cast<WebModuleEntry>(library.resolve(kWebModuleEntry))) {
            qCDebug(logCategory(base::LogArea::Web)).noquote()
                << "web module loaded from" << file << "in" << timer.elapsed() << "ms";
            return entry();
        }
        reasons += QStringLiteral(" ") + file + QStringLiteral(": no entry point");
    }
    qCWarning(logCategory(base::LogArea::Web)).noquote()
        << "the web module (" VELMORA_WEB_MODULE_FILE ") could not be loaded; no page will show."
        << (reasons.isEmpty()
                ? QStringLiteral(" It is in none of: ") + moduleFiles().join(QStringLiteral(", "))
                : reasons);
    return nullptr;
}

void finishLoad(WebModule* module) {
    ModuleLoad& load = moduleLoad();
    {
        const std::lock_guard lock(load.mutex);
        load.module = module;
        load.done = true;
    }
    load.finished.notify_all();
}

}  // namespace

void loadWebModuleInBackground() {
    ModuleLoad& load = moduleLoad();
    {
        const std::lock_guard lock(load.mutex);
        if (load.started) {
            return;
        }
        load.started = true;
    }
    // The global pool is waited for when the application object goes, so a load in progress at the
    // close ends before the program does.
    QThreadPool::globalInstance()->start([] { finishLoad(loadModule()); });
}

WebModule* webModule() {
    ModuleLoad& load = moduleLoad();
    std::unique_lock lock(load.mutex);
    if (!load.started) {
        load.started = true;
        lock.unlock();
        finishLoad(loadModule());
        lock.lock();
    }
    load.finished.wait(lock, [&load] { return load.done; });
    return load.module;
}

}  // namespace velmora::app
