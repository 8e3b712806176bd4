#include "app/playback/PlaybackWatch.h"

#include "app/QtLog.h"
#include "app/web/HtmlView.h"
#include "app/web/PlayerPage.h"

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
    if (auto* page = qobject_cast<PlayerPage*>(view_->page())) {
        connect(page, &PlayerPage::navigationRefused, this, &PlaybackWatch::onNavigationRefused,
                Qt::UniqueConnection);
        connect(page, &QWebEnginePage::loadingChanged, this, &PlaybackWatch::onLoadingChanged,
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
void PlaybackWatch::onLoadingChanged(const QWebEngineLoadingInfo& loading) {
    if (!watching_ || loading.url() != view_->address()) {
        return;
    }
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        addressLoading_ = true;
        return;
    }
    if (addressLoading_ && loading.status() == QWebEngineLoadingInfo::LoadStoppedStatus &&
        view_->page()->url().scheme() == QLatin1String("about")) {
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
