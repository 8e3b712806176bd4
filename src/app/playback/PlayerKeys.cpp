#include "app/playback/PlayerKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora::app {

PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
            case Qt::Key_BracketLeft:
                return PlayerKey::MarkOpeningEnd;
            case Qt::Key_BracketRight:
                return PlayerKey::MarkEndingStart;
            case Qt::Key_Backspace:
                return PlayerKey::ClearMarks;
            default:
                return PlayerKey::None;
        }
    }
    if (modifiers == Qt::ShiftModifier) {
        switch (key) {
            case Qt::Key_Left:
                return PlayerKey::BackOpening;
            case Qt::Key_Right:
                return PlayerKey::ForwardOpening;
            // Layouts where the brackets or a capital letter need Shift.
            case Qt::Key_BracketLeft:
                return PlayerKey::Slower;
            case Qt::Key_BracketRight:
                return PlayerKey::Faster;
            case Qt::Key_F:
                return PlayerKey::Fullscreen;
            case Qt::Key_N:
                return PlayerKey::NextEpisode;
            case Qt::Key_P:
                return PlayerKey::PreviousEpisode;
            default:
                return PlayerKey::None;
        }
    }
    if (modifiers != Qt::NoModifier) {
        return PlayerKey::None;
    }
    switch (key) {
        case Qt::Key_Space:
            return PlayerKey::PlayPause;
        case Qt::Key_Left:
            return PlayerKey::Back;
        case Qt::Key_Right:
            return PlayerKey::Forward;
        case Qt::Key_Up:
            return PlayerKey::VolumeUp;
        case Qt::Key_Down:
            return PlayerKey::VolumeDown;
        case Qt::Key_F:
            return PlayerKey::Fullscreen;
        case Qt::Key_N:
            return PlayerKey::NextEpisode;
        case Qt::Key_P:
            return PlayerKey::PreviousEpisode;
        case Qt::Key_BracketLeft:
            return PlayerKey::Slower;
        case Qt::Key_BracketRight:
            return PlayerKey::Faster;
        case Qt::Key_Backspace:
            return PlayerKey::NormalSpeed;
        default:
            return PlayerKey::None;
    }
}

double seekSecondsOf(PlayerKey key) {
    switch (key) {
        case PlayerKey::Back:
            return -5;
        case PlayerKey::Forward:
            return 5;
        case PlayerKey::BackOpening:
            return -85;
        case PlayerKey::ForwardOpening:
            return 85;
        default:
            return 0;
    }
}

PlayerKeys::PlayerKeys(QWidget* player, QWidget* window, std::function<QWidget*()> fullscreenWindow,
                       std::function<bool()> typing, QObject* parent)
    : QObject(parent),
      player_(player),
      window_(window),
      fullscreenWindow_(std::move(fullscreenWindow)),
      typing_(std::move(typing)) {
    // The engine's widgets inside the view come and go with its pages: watching the application sees
    // their key events whichever widget holds the focus.
    QCoreApplication::instance()->installEventFilter(this);
}

PlayerKeys::~PlayerKeys() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool PlayerKeys::inPlayer(const QWidget* widget) const {
    if (player_ != nullptr && (widget == player_ || player_->isAncestorOf(widget))) {
        return true;
    }
    const QWidget* fullscreen = fullscreenWindow_ ? fullscreenWindow_() : nullptr;
    return fullscreen != nullptr && (widget == fullscreen || fullscreen->isAncestorOf(widget));
}

bool PlayerKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    // A key no widget takes travels up to the parents, and each hop passes here: only its first
    // receiver, its window's focus widget, counts.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget != widget->window()->focusWidget()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        if (window_ != nullptr && (widget->window() == window_ || inPlayer(widget))) {
            emit escapePressed();
        }
        return false;
    }
    if (!inPlayer(widget) || (typing_ && typing_())) {
        return false;
    }
    const PlayerKey action = playerKeyFor(key->key(), key->modifiers());
    if (action == PlayerKey::None) {
        return false;
    }
    emit pressed(action);
    return action != PlayerKey::Fullscreen;
}

}  // namespace velmora::app
