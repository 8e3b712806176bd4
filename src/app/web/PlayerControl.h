#pragma once

// The path to the video of the player page, wherever the page puts it: in the page itself or in a frame
// from another origin, as real playback services do. A script in the isolated world of every frame
// reports its video's state; commands go to the document that reported last (PagePlayerControl, in
// the web module, is the path itself).
//
// A report of a position or duration that is not finite or beyond the longest episode (48 hours) is
// refused: that document is not taken for the video.
//
// Commands given before any video reported are dropped, except seekWhenReady, which waits for the first
// report of a video whose duration is known.

#include <QObject>
#include <QString>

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
    using QObject::QObject;

    // Forgets the documents seen so far: reports from them are ignored from now on, and a pending seek
    // is dropped. Call when a new episode starts, before its address is set.
    virtual void startNewVideo() = 0;

    virtual bool hasVideo() const = 0;
    // The user is typing in a field of the page (in any frame): keys belong to the page then.
    virtual bool editing() const = 0;
    virtual const VideoState& state() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual void setRate(double rate) = 0;
    // Relative to the element's own values, so that presses in a row add up: seconds (kept within the
    // video), a step of playback rate (from the nearest quarter, kept between 0.5 and 3) and of volume.
    virtual void seekBy(double seconds) = 0;
    virtual void stepRate(double step) = 0;
    virtual void stepVolume(double step) = 0;
    virtual void togglePause() = 0;
    // Seeks as soon as the video can play: at once when it already reported a known duration.
    virtual void seekWhenReady(double seconds) = 0;

signals:
    // Every report of the current video, in order.
    void stateReported(const velmora::app::VideoState& state);
    // A seekWhenReady has been sent to the video.
    void resumed(double seconds);
};

}  // namespace velmora::app
