#pragma once

// The player's keys as one table, as a player's input.conf is: each command with its name in the
// settings file ([keys]), how the player carries it out and by how much, and the keys bound to it by
// default. The user's [keys] entries replace a command's keys; key names are checked here, without the
// toolkit, and the program turns them into its own key codes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::settings {

// What a key does in the player; None is no command.
enum class KeyCommand {
    None,
    PlayPause,
    Back,
    Forward,
    BackOpening,
    ForwardOpening,
    VolumeUp,
    VolumeDown,
    Fullscreen,
    NextEpisode,
    PreviousEpisode,
    Slower,
    Faster,
    NormalSpeed,
    MarkOpeningEnd,
    MarkEndingStart,
    ClearMarks,
    Stop,
};

// How a command is carried out; the amount is its argument.
enum class KeyAction {
    PlayPause,
    SeekBy,      // seconds, negative: back
    StepVolume,  // of 1
    StepRate,
    SetRate,
    Fullscreen,
    PlayNeighbour,  // rows: 1 the next, -1 the previous
    MarkOpeningEnd,
    MarkEndingStart,
    ClearMarks,
    Stop,  // the episode stops: the player empties and the home view comes back
};

struct KeyCommandRow {
    KeyCommand command;
    std::string_view name;  // its key in [keys]
    KeyAction action;
    double amount;
    std::array<std::string_view, 2> keys;  // by default; an empty one is none
    bool rebindable = true;
};

inline constexpr int kKeyCommandCount = 17;
// Every command, in the order of the enum (None left out).
const std::array<KeyCommandRow, kKeyCommandCount>& keyCommands();
// The table's row for command: its name, action, amount and default keys; command must not be None.
const KeyCommandRow& keyCommandRow(KeyCommand command);

// A key with its modifiers. key is a name from the table of key names: "A".."Z", "0".."9", the
// punctuation keys "[", "]", ";", "'", ",", ".", "/", "\", "-", "=", "`", and "Space", "Left", "Right",
// "Up", "Down", "Backspace", "Enter", "Home", "End", "PgUp", "PgDown", "Insert", "Delete", "F1".."F12".
struct KeyChord {
    std::string key;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool operator==(const KeyChord&) const = default;
};

// "Ctrl+Shift+Right" and the like; modifiers and names in any letter case. nullopt for a key not in the
// table (Esc and Tab are the window's), an unknown modifier or a repeated one.
std::optional<KeyChord> parseKeyChord(std::string_view text);
// The chord as parseKeyChord reads it back: "Ctrl+Shift+Right".
std::string chordText(const KeyChord& chord);

// Each command's keys, in keyCommands() order; no key is bound to two commands.
using KeyBindings = std::array<std::vector<KeyChord>, kKeyCommandCount>;
KeyBindings defaultKeyBindings();

// The command of [keys] name, None for no command of that name.
KeyCommand keyCommandNamed(std::string_view name);

}  // namespace velmora::settings
