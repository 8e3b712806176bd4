/*
 * Turns key presses into player commands and signals. A filter on the whole application sees each
 * event before its target does and drops everything but presses at a focus widget. Esc is reported
 * first; any other key in the player is compared with the bindings, whose key names are translated
 * to Qt codes on the way. A match goes out as a signal, and the filter's return value decides
 * whether the page still receives the press.
 */
#include "app/playback/PlayerKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <array>
#include <cstdlib>
#include <string_view>

namespace velmora::app {

int qtKeyOf(const std::string& name) {
    if (name.size() == 1) {
        // Letters (upper case in the table), digits and punctuation: the toolkit's code is the character.
        return static_cast<unsigned char>(name.front());
    }
    static const std::array<std::pair<std::string_view, int>, 13> kNamed{{
        {"Space", Qt::Key_Space},
        {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},
        {"Backspace", Qt::Key_Backspace},
        {"Enter", Qt::Key_Return},
        {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},
        {"PgUp", Qt::Key_PageUp},
        {"PgDown", Qt::Key_PageDown},
        {"Insert", Qt::Key_Insert},
        {"Delete", Qt::Key_Delete},
    }};
    // The comparison is exact, so "space" or "PAGEUP" finds nothing here.
    for (const auto& [text, key] : kNamed) {
        if (name == text) {
            return key;
        }
    }
    if (name.size() <= 3 && name.front() == 'F') {
        // "F5" gives 5 and so Key_F1 + 4, which is Key_F5, as Qt numbers these keys consecutively.
        // "F0" and "F13" fall through to 0; a bare "F" was already returned as a letter.
        const int number = std::atoi(name.c_str() + 1);
        if (number >= 1 && number <= 12) {
            return Qt::Key_F1 + number - 1;
        }
    }
    return 0;
}

PlayerKey playerKeyFor(const settings::KeyBindings& bindings, int key, Qt::KeyboardModifiers modifiers) {
    // The chords never carry the keypad flag and modifiers are compared whole, so a keypad 5 would
    // otherwise miss a chord on "5".
    modifiers &= ~Qt::KeypadModifier;
    // The keypad's Enter is the same key as Return.
    if (key == Qt::Key_Enter) {
        key = Qt::Key_Return;
    }
    // A position in bindings is the position of its command in keyCommands(), so both must keep
    // the same order. When two commands share a chord, the earlier one wins.
    for (std::size_t index = 0; index < bindings.size(); ++index) {
        for (const settings::KeyChord& chord : bindings.at(index)) {
            Qt::KeyboardModifiers wanted;
            wanted.setFlag(Qt::ControlModifier, chord.ctrl);
            wanted.setFlag(Qt::ShiftModifier, chord.shift);
            wanted.setFlag(Qt::AltModifier, chord.alt);
            // Modifiers must match exactly: a chord on Ctrl+Left is met neither by Left nor by
            // Ctrl+Shift+Left.
            if (qtKeyOf(chord.key) == key && wanted == modifiers) {
                return settings::keyCommands().at(index).command;
            }
        }
    }
    return PlayerKey::None;
}

PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers) {
    static const settings::KeyBindings defaults = settings::defaultKeyBindings();
    return playerKeyFor(defaults, key, modifiers);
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
    // Asked anew each time, because the fullscreen window comes and goes. It needs its own test:
    // isAncestorOf() does not look across window boundaries.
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
    // Handled before the typing and binding checks, so Esc is reported even from a page's field,
    // and a binding on Esc would have no effect.
    if (key->key() == Qt::Key_Escape) {
        if (window_ != nullptr && (widget->window() == window_ || inPlayer(widget))) {
            emit escapePressed();
        }
        return false;
    }
    if (!inPlayer(widget) || (typing_ && typing_())) {
        return false;
    }
    const PlayerKey action = playerKeyFor(bindings_, key->key(), key->modifiers());
    if (action == PlayerKey::None) {
        return false;
    }
    emit pressed(action);
    // True ends the event here. For Fullscreen both things happen: the signal is emitted and the
    // press travels on.
    return action != PlayerKey::Fullscreen;
}

}  // namespace velmora::app
