#include "app/web/PlaybackWatch.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "app/QtLog.h"
#include "app/web/HtmlView.h"

namespace velmora::app {

namespace {

bool sameServer(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace

PlaybackWatch::PlaybackWatch(HtmlView* view, std::chrono::milliseconds noVideoLimit)
    : QObject(view), view_(view) {
    noVideo_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: 14.25 s for the 15 s limit.
    noVideo_.setTimerType(Qt::PreciseTimer);
    noVideo_.setInterval(noVideoLimit);
    connect(&noVideo_, &QTimer::timeout, this, [this] { fail(QStringLiteral("no playable video")); });
    connect(view_, &HtmlView::loadFailed, this, [this] { fail(QStringLiteral("the page did not load")); });
}

void PlaybackWatch::watch(const QUrl& address) {
    address_ = address;
    watching_ = true;
    // The view makes its page on first use and may replace it: follow the one it has now.
    QWebEnginePage* page = view_->page();
    if (page != page_) {
        if (page_ != nullptr) {
            disconnect(page_, nullptr, this, nullptr);
        }
        page_ = page;
        connect(page_, &QWebEnginePage::loadingChanged, this, &PlaybackWatch::onLoadingChanged);
    }
    noVideo_.start();
}

void PlaybackWatch::videoPlayable() {
    noVideo_.stop();
}

void PlaybackWatch::stop() {
    watching_ = false;
    noVideo_.stop();
}

void PlaybackWatch::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    // The blank document the view navigates from and pages of other servers are not the attempt's.
    if (!watching_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus ||
        !sameServer(info.url(), address_)) {
        return;
    }
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400) {
        fail(QStringLiteral("HTTP status %1").arg(info.errorCode()));
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
               info.errorDomain() != QWebEngineLoadingInfo::NoErrorDomain) {
        fail(info.errorString());
    }
}

void PlaybackWatch::fail(const QString& reason) {
    if (!watching_) {
        return;
    }
    qCInfo(logCategory(base::LogArea::Player)).noquote()
        << "line failed:" << address_.toDisplayString() << "-" << reason;
    stop();
    emit failed(reason);
}

}  // namespace velmora::app
