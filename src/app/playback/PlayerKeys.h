#pragma once

// The player's keys. While the player view has the focus (or fills the screen), a key of ours is taken
// before the page sees it, so a press acts once even where the page's own controls handle the same key;
// the exception is F, which the page itself must receive to be allowed to go fullscreen (the player
// control script takes it there, first). Keys are left to the page while the user types in one of its
// fields. Esc is seen anywhere in the main window and never taken: it also leaves fullscreen.

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace velmora::app {

enum class PlayerKey {
    None,
    PlayPause,        // Space
    Back,             // Left: 5 s
    Forward,          // Right: 5 s
    BackOpening,      // Shift+Left: 85 s, an opening's length
    ForwardOpening,   // Shift+Right
    VolumeUp,         // Up
    VolumeDown,       // Down
    Fullscreen,       // F
    NextEpisode,      // N
    PreviousEpisode,  // P
    Slower,           // [
    Faster,           // ]
    NormalSpeed,      // Backspace
    MarkOpeningEnd,   // Ctrl+[
    MarkEndingStart,  // Ctrl+]
    ClearMarks,       // Ctrl+Backspace
};

// The action of a key with its modifiers (the keypad modifier is ignored); None for any other.
PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers);

// Seconds a seek key moves by (negative: back); 0 for any other key.
double seekSecondsOf(PlayerKey key);

class PlayerKeys : public QObject {
    Q_OBJECT

public:
    // player is the view; fullscreenWindow tells the window it fills while fullscreen (nullptr when not);
    // window is the main window, where Esc is watched; typing tells whether the page has a field focused.
    PlayerKeys(QWidget* player, QWidget* window, std::function<QWidget*()> fullscreenWindow,
               std::function<bool()> typing, QObject* parent = nullptr);
    ~PlayerKeys() override;
    PlayerKeys(const PlayerKeys&) = delete;
    PlayerKeys& operator=(const PlayerKeys&) = delete;

signals:
    void pressed(velmora::app::PlayerKey key);
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inPlayer(const QWidget* widget) const;

    QPointer<QWidget> player_;
    QPointer<QWidget> window_;
    std::function<QWidget*()> fullscreenWindow_;
    std::function<bool()> typing_;
};

}  // namespace velmora::app
