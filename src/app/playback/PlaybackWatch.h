#pragma once

// Tells when an episode's page on a playback line cannot play: the page did not load (no connection,
// a TLS failure, a cut-off answer), its server answered with an HTTP status of 400 or above, it was
// sent to an address that is not a web address (a player page refuses those), or no
// video became playable within the limit (a silent service, or a page without a player). One attempt
// at a time: watch() starts one, and what comes from an earlier page is not taken for it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>

namespace velmora::app {

class HtmlView;

class PlaybackWatch : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kNoVideoLimit{15000};

    explicit PlaybackWatch(HtmlView* view, std::chrono::milliseconds noVideoLimit = kNoVideoLimit);

    // How long a page may take to show a video that can play; from the next attempt on.
    void setNoVideoLimit(std::chrono::milliseconds limit) { noVideo_.setInterval(limit); }

    // Call right after the view's address was set.
    void watch();
    // The attempt's video can play: only a load failure of the page still counts.
    void videoPlayable();
    void stop();

signals:
    // Once per attempt; reason is for the log.
    void failed(const QString& reason);

private:
    void fail(const QString& reason);
    void onNavigationRefused();
    void onLoadStarted(const QUrl& address);
    void onLoadEndedWithoutPage(const QUrl& address);

    HtmlView* view_;
    QTimer noVideo_;
    bool watching_ = false;
    bool addressLoading_ = false;  // the attempt's address started loading since watch()
};

}  // namespace velmora::app
