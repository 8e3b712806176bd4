/*
 * Holds the player's commands in a constant table and converts between written key names and
 * KeyChord values. Text is split into modifiers and a key, and the key is brought to one spelling,
 * so that chords typed differently compare equal. The default bindings are made by running the
 * table's own key texts through that parser. A command's place in the table is its enum value less
 * one, and the bindings array uses the same places, so table, enum and bindings have to change
 * together.
 */
#include "settings/KeyTable.h"

#include <algorithm>

#include "base/AsciiText.h"

namespace velmora::settings {

namespace {

using enum KeyCommand;

// keyCommandRow finds a row by position, not by searching, so the rows must stand in enum order:
// Forward has the value 3 and must be at index 2.
constexpr std::array<KeyCommandRow, kKeyCommandCount> kCommands{{
    {PlayPause, "play_pause", KeyAction::PlayPause, 0, {"Space", ""}},
    {Back, "seek_backward", KeyAction::SeekBy, -5, {"Left", ""}},
    {Forward, "seek_forward", KeyAction::SeekBy, 5, {"Right", ""}},
    // An opening's length.
    {BackOpening, "seek_backward_long", KeyAction::SeekBy, -85, {"Shift+Left", ""}},
    {ForwardOpening, "seek_forward_long", KeyAction::SeekBy, 85, {"Shift+Right", ""}},
    {VolumeUp, "volume_up", KeyAction::StepVolume, 0.1, {"Up", ""}},
    {VolumeDown, "volume_down", KeyAction::StepVolume, -0.1, {"Down", ""}},
    // The page itself must receive F to be allowed to go fullscreen (the player control script takes it
    // there), so the key is not the user's to move.
    {Fullscreen, "fullscreen", KeyAction::Fullscreen, 0, {"F", "Shift+F"}, false},
    // With Shift too: layouts where a capital letter or a bracket needs it.
    {NextEpisode, "next_episode", KeyAction::PlayNeighbour, 1, {"N", "Shift+N"}},
    {PreviousEpisode, "previous_episode", KeyAction::PlayNeighbour, -1, {"P", "Shift+P"}},
    {Slower, "slower", KeyAction::StepRate, -0.25, {"[", "Shift+["}},
    {Faster, "faster", KeyAction::StepRate, 0.25, {"]", "Shift+]"}},
    {NormalSpeed, "normal_speed", KeyAction::SetRate, 1, {"Backspace", ""}},
    {MarkOpeningEnd, "mark_opening_end", KeyAction::MarkOpeningEnd, 0, {"Ctrl+[", ""}},
    {MarkEndingStart, "mark_ending_start", KeyAction::MarkEndingStart, 0, {"Ctrl+]", ""}},
    {ClearMarks, "clear_marks", KeyAction::ClearMarks, 0, {"Ctrl+Backspace", ""}},
    {Stop, "stop", KeyAction::Stop, 0, {"S", ""}},
}};

constexpr std::array<std::string_view, 13> kNamedKeys{"Space",     "Left",   "Right", "Up",  "Down",
                                                      "Backspace", "Enter",  "Home",  "End", "PgUp",
                                                      "PgDown",    "Insert", "Delete"};
constexpr std::string_view kPunctuation = "[];',./\\-=`";

// The table's spelling of name, nullopt for a key not in it.
std::optional<std::string> canonicalKey(std::string_view name) {
    if (name.size() == 1) {
        const char c = name.front();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            // Clearing bit 0x20 turns an ASCII small letter into its capital and leaves a capital
            // alone: 'n' is 0x6E and becomes 0x4E, 'N'.
            return std::string(1, static_cast<char>(c & ~0x20));
        }
        if ((c >= '0' && c <= '9') || kPunctuation.find(c) != std::string_view::npos) {
            return std::string(1, c);
        }
        return std::nullopt;
    }
    for (std::string_view named : kNamedKeys) {
        if (base::equalsIgnoreCase(name, named)) {
            return std::string(named);
        }
    }
    // F1..F12.
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        const std::string_view digits = name.substr(1);
        // A leading zero is refused, so F1 has a single spelling and F01 is no key. At most two
        // digits reach stoi, which keeps it from throwing.
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            digits.front() != '0') {
            const int number = std::stoi(std::string(digits));
            if (number >= 1 && number <= 12) {
                return "F" + std::string(digits);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

const std::array<KeyCommandRow, kKeyCommandCount>& keyCommands() {
    return kCommands;
}

const KeyCommandRow& keyCommandRow(KeyCommand command) {
    // None has the value 0, so subtracting 1 wraps to the largest size_t and at() throws
    // std::out_of_range.
    return kCommands.at(static_cast<std::size_t>(command) - 1);
}

std::optional<KeyChord> parseKeyChord(std::string_view text) {
    KeyChord chord;
    // The last part is the key; "Ctrl++" is not a chord of ours ("+" is no key in the table).
    while (true) {
        const std::size_t plus = text.find('+');
        // A plus sign at the very end does not split, so "Ctrl+" goes to canonicalKey whole and is
        // refused there.
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            break;
        }
        const std::string_view modifier = text.substr(0, plus);
        bool* flag = nullptr;
        if (base::equalsIgnoreCase(modifier, "Ctrl")) {
            flag = &chord.ctrl;
        } else if (base::equalsIgnoreCase(modifier, "Shift")) {
            flag = &chord.shift;
        } else if (base::equalsIgnoreCase(modifier, "Alt")) {
            flag = &chord.alt;
        }
        // flag is still null for an unknown name, and what it points to is already true for a
        // repeat such as Ctrl+Ctrl+S.
        if (flag == nullptr || *flag) {
            return std::nullopt;
        }
        *flag = true;
        text.remove_prefix(plus + 1);
    }
    std::optional<std::string> key = canonicalKey(text);
    if (!key) {
        return std::nullopt;
    }
    chord.key = std::move(*key);
    return chord;
}

// The modifiers come out in a fixed order whatever order they were typed in: alt+ctrl+n is read
// and written back as Ctrl+Alt+N.
std::string chordText(const KeyChord& chord) {
    std::string text;
    if (chord.ctrl) {
        text += "Ctrl+";
    }
    if (chord.shift) {
        text += "Shift+";
    }
    if (chord.alt) {
        text += "Alt+";
    }
    return text + chord.key;
}

KeyBindings defaultKeyBindings() {
    KeyBindings bindings;
    for (std::size_t index = 0; index < kCommands.size(); ++index) {
        for (std::string_view key : kCommands.at(index).keys) {
            if (!key.empty()) {
                // The result is dereferenced directly, so each key text in kCommands must be one
                // parseKeyChord accepts; a new default key may need its name in kNamedKeys or
                // kPunctuation first.
                bindings.at(index).push_back(*parseKeyChord(key));
            }
        }
    }
    return bindings;
}

KeyCommand keyCommandNamed(std::string_view name) {
    const auto* found = std::find_if(kCommands.begin(), kCommands.end(),
                                     [name](const KeyCommandRow& row) { return row.name == name; });
    return found == kCommands.end() ? KeyCommand::None : found->command;
}

}  // namespace velmora::settings
