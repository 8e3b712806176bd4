#pragma once

// The path to the video of the player page, wherever the page puts it: in the page itself or in a frame
// from another origin, as real playback services do. A script in the isolated world of every frame
// (PlayerControl.js) reports its video's state; commands go to the document that reported last.
//
// Reports reach the program through the page's console, signed with a secret made for this page, so a
// page's own console lines are never taken for them. Each document names itself with a random token,
// and commands carry that token down the frame tree; see the script for why a page cannot drive or
// spoof the path.
//
// A report of a position or duration that is not finite or beyond the longest episode (48 hours) is
// refused: that document is not taken for the video.
//
// Commands given before any video reported are dropped, except seekWhenReady, which waits for the first
// report of a video whose duration is known.

#include <QObject>
#include <QSet>
#include <QString>

class QWebEnginePage;

namespace velmora::app {

struct VideoState {
    QString event;  // the media event that caused the report ("timeupdate", "pause", ...)
    double position = 0;
    double duration = 0;  // 0 while unknown or endless (a stream)
    bool paused = true;
    bool ended = false;
    double rate = 1;
    double volume = 1;     // 0 when muted
    int readyState = 0;    // HTMLMediaElement.readyState
    bool topFrame = true;  // the video is in the page itself, not in a frame
};

class PlayerControl : public QObject {
    Q_OBJECT

public:
    // Installs the script on page (for the documents it loads from now on).
    explicit PlayerControl(QWebEnginePage* page);

    // The page hands each console line here first; true when it was a report of this path (consumed).
    bool takeConsoleMessage(const QString& message);

    // Forgets the documents seen so far: reports from them are ignored from now on, and a pending seek
    // is dropped. Call when a new episode starts, before its address is set.
    void startNewVideo();

    bool hasVideo() const { return !document_.isEmpty(); }
    // The user is typing in a field of the page (in any frame): keys belong to the page then.
    bool editing() const { return editing_; }
    const VideoState& state() const { return state_; }

    void play();
    void pause();
    void seek(double seconds);
    void setRate(double rate);
    // Relative to the element's own values, so that presses in a row add up: seconds (kept within the
    // video), a step of playback rate (from the nearest quarter, kept between 0.5 and 3) and of volume.
    void seekBy(double seconds);
    void stepRate(double step);
    void stepVolume(double step);
    void togglePause();
    // Seeks as soon as the video can play: at once when it already reported a known duration.
    void seekWhenReady(double seconds);

signals:
    // Every report of the current video, in order.
    void stateReported(const velmora::app::VideoState& state);
    // A seekWhenReady has been sent to the video.
    void resumed(double seconds);

private:
    void send(const QString& name, double value = 0);
    void applyPendingSeek();

    QWebEnginePage* page_;
    QString secret_;
    QString prefix_;         // "velmora-player <secret> "
    QString document_;       // token of the document that reported last
    QSet<QString> retired_;  // documents of earlier videos
    QSet<QString> refused_;  // documents whose reports were refused (logged once each)
    VideoState state_;
    double pendingSeek_ = -1;
    bool editing_ = false;
};

}  // namespace velmora::app
