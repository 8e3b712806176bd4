#include "app/FreedMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include "app/QtLog.h"

namespace velmora::app {

namespace {

// Long enough for the page that was replaced to be torn down; short enough that the process is back
// at its size well before the next episode.
constexpr int kReleaseDelayMs = 2000;

void releaseNow() {
    QThreadPool::globalInstance()->start([] {
        QElapsedTimer timer;
        timer.start();
        malloc_trim(0);
        qCDebug(logCategory(base::LogArea::Web)) << "freed memory released in" << timer.elapsed() << "ms";
    });
}

}  // namespace

void releaseFreedMemorySoon() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    // One timer for the process, going with the application object.
    static QPointer<QTimer> timer;
    if (timer == nullptr) {
        timer = new QTimer(application);
        timer->setSingleShot(true);
        timer->setInterval(kReleaseDelayMs);
        QObject::connect(timer, &QTimer::timeout, application, &releaseNow);
    }
    if (!timer->isActive()) {
        timer->start();
    }
}

}  // namespace velmora::app
