#include "app/playback/PlaybackWatch.h"

#include "app/QtLog.h"
#include "app/web/HtmlView.h"

namespace velmora::app {

PlaybackWatch::PlaybackWatch(HtmlView* view, std::chrono::milliseconds noVideoLimit)
    : QObject(view), view_(view) {
    noVideo_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: 14.25 s for the 15 s limit.
    noVideo_.setTimerType(Qt::PreciseTimer);
    noVideo_.setInterval(noVideoLimit);
    connect(&noVideo_, &QTimer::timeout, this, [this] { fail(QStringLiteral("no playable video")); });
    // The engine reports an answer with an HTTP status of 400 or above as a failed load, like a refused
    // connection or a TLS failure.
    connect(view, &HtmlView::loadFailed, this, [this] { fail(QStringLiteral("the page did not load")); });
}

void PlaybackWatch::watch() {
    watching_ = true;
    noVideo_.start();
}

void PlaybackWatch::videoPlayable() {
    noVideo_.stop();
}

void PlaybackWatch::stop() {
    watching_ = false;
    noVideo_.stop();
}

void PlaybackWatch::fail(const QString& reason) {
    if (!watching_) {
        return;
    }
    qCInfo(logCategory(base::LogArea::Player)).noquote()
        << "line failed:" << view_->addressText() << "-" << reason;
    stop();
    emit failed(reason);
}

}  // namespace velmora::app
