#pragma once

// The player page's PlayerControl: a script in the isolated world of every frame (PlayerControl.js)
// reports its video's state; commands go to the document that reported last.
//
// Reports reach the program through the page's console, signed with a secret made for this page, so a
// page's own console lines are never taken for them. Each document names itself with a random token,
// and commands carry that token down the frame tree; see the script for why a page cannot drive or
// spoof the path.
//
// A report of a position or duration that is not finite or beyond the longest episode (48 hours) is
// refused: that document is not taken for the video.

#include <QSet>
#include <QString>
#include <deque>

#include "app/web/PlayerControl.h"

class QWebEnginePage;

namespace velmora::app {

class PagePlayerControl : public PlayerControl {
    Q_OBJECT

public:
    // Installs the script on page (for the documents it loads from now on).
    explicit PagePlayerControl(QWebEnginePage* page);

    // The page hands each console line here first; true when it was a report of this path (consumed).
    bool takeConsoleMessage(const QString& message);

    void startNewVideo() override;
    bool hasVideo() const override { return !document_.isEmpty(); }
    bool editing() const override { return editing_; }
    const VideoState& state() const override { return state_; }

    void play() override;
    void pause() override;
    void seek(double seconds) override;
    void setRate(double rate) override;
    void seekBy(double seconds) override;
    void stepRate(double step) override;
    void stepVolume(double step) override;
    void togglePause() override;
    void seekWhenReady(double seconds) override;

private:
    void send(const QString& name, double value = 0);
    void applyPendingSeek();

    QWebEnginePage* page_;
    QString secret_;
    QString prefix_;    // "velmora-player <secret> "
    QString document_;  // token of the document that reported last
    // Documents of earlier videos, the most recent ones.
    static constexpr std::size_t kRetiredKept = 16;
    QSet<QString> retired_;
    std::deque<QString> retiredOrder_;
    QSet<QString> refused_;  // this video's documents whose reports were refused (logged once each)
    VideoState state_;
    double pendingSeek_ = -1;
    bool editing_ = false;
};

}  // namespace velmora::app
