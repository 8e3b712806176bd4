#pragma once

// The player's keys. While the player view has the focus (or fills the screen), a key of ours is taken
// before the page sees it, so a press acts once even where the page's own controls handle the same key;
// the exception is the fullscreen key F, which the page itself must receive to be allowed to go fullscreen
// (the player control script takes it there, first). Keys are left to the page while the user types in one of
// its fields. Esc is seen anywhere in the main window and never taken: it also leaves fullscreen.

#include <QObject>
#include <QPointer>
#include <functional>

#include "settings/KeyTable.h"

class QWidget;

namespace velmora::app {

// The commands and their keys are the table in settings/KeyTable.h.
using PlayerKey = settings::KeyCommand;

// The command of a key with its modifiers in bindings (the keypad modifier is ignored); None for any
// other.
PlayerKey playerKeyFor(const settings::KeyBindings& bindings, int key, Qt::KeyboardModifiers modifiers);
// The same with the default keys.
PlayerKey playerKeyFor(int key, Qt::KeyboardModifiers modifiers);
// The toolkit's key code of a name in the key table; 0 for none.
int qtKeyOf(const std::string& name);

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

    // The keys from the settings ([keys] over the defaults), from the next press on.
    void setBindings(settings::KeyBindings bindings) { bindings_ = std::move(bindings); }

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
    settings::KeyBindings bindings_ = settings::defaultKeyBindings();
};

}  // namespace velmora::app
