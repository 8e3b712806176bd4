#include "app/playback/PlaybackWatch.h"

#include "app/QtLog.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerPort.h"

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
    // A player page made after this watch was: connected here, once.
    if (PlayerPort* port = view_->player()) {
        connect(port, &PlayerPort::navigationRefused, this, &PlaybackWatch::onNavigationRefused,
                Qt::UniqueConnection);
        connect(port, &PlayerPort::loadStarted, this, &PlaybackWatch::onLoadStarted, Qt::UniqueConnection);
        connect(port, &PlayerPort::loadEndedWithoutPage, this, &PlaybackWatch::onLoadEndedWithoutPage,
                Qt::UniqueConnection);
    }
    addressLoading_ = false;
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

void PlaybackWatch::onNavigationRefused() {
    fail(QStringLiteral("sent to an address that is not a web address"));
}

// A load of the attempt's address that stops while the page still holds the program's blank document
// led nowhere: the engine ended it without a page, as for a redirect to view-source:. Only a load
// started after watch() counts: the previous attempt's is stopped by this one's navigation.
void PlaybackWatch::onLoadStarted(const QUrl& address) {
    if (watching_ && address == view_->address()) {
        addressLoading_ = true;
    }
}

void PlaybackWatch::onLoadEndedWithoutPage(const QUrl& address) {
    if (watching_ && addressLoading_ && address == view_->address()) {
        fail(QStringLiteral("the address led nowhere"));
    }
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
