#pragma once

// What the user can set: the hosts, whether watched episodes are recorded, whether the next episode
// starts by itself and after how many seconds. Each value has a key in the settings file and a
// built-in default; the hosts may also come from the environment.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/HostConfig.h"
#include "settings/KeyTable.h"

namespace velmora::settings {

// Which portals the chooser offers and in what order ([portals] in the file): order names rule ids to
// put first, in that order (the others follow as found); disabled names ids left out. The built-in
// portal is never left out.
struct PortalChoice {
    std::vector<std::string> order{};
    std::vector<std::string> disabled{};
    bool operator==(const PortalChoice&) const = default;
};
// At most this many ids in each list; an id is [a-z0-9_-], 1 to 32 bytes, as a rule's id.
inline constexpr std::size_t kMaxPortalIds = 64;
bool isPortalId(std::string_view id);

struct Settings {
    hosts::HostConfig hosts{};
    bool recordHistory = true;
    bool nextEpisode = true;
    int nextEpisodeCountdown = 5;  // whole seconds, kMinCountdown..kMaxCountdown
    // The player's keys: the file's [keys] table over the defaults (KeyTable.h); not among keys() below,
    // the dialog does not show them and a save keeps the file's table as written.
    KeyBindings keys = defaultKeyBindings();
    // Not among keys() either: the dialog's portal page edits it and saves it with savePortals.
    PortalChoice portals{};
};

inline constexpr int kMinCountdown = 0;
inline constexpr int kMaxCountdown = 60;

enum class KeyKind { Host, Flag, Seconds };

// One key of the file: [table] name.
struct KeySpec {
    std::string_view table;
    std::string_view name;
    KeyKind kind;
};

// Every key in file order: hosts.search, hosts.main, hosts.line0 .. hosts.line6, history.record,
// playback.next_episode, playback.next_episode_countdown. A key's number is its place here; the hosts
// keep HostConfig's numbering (hostAt).
inline constexpr int kKeyCount = hosts::kHostCount + 3;
inline constexpr int kRecordHistoryKey = hosts::kHostCount;
inline constexpr int kNextEpisodeKey = hosts::kHostCount + 1;
inline constexpr int kCountdownKey = hosts::kHostCount + 2;
const std::array<KeySpec, kKeyCount>& keys();
// "hosts.search", ...
std::string keyPath(int key);

using Value = std::variant<std::string, bool, int>;
Value valueOf(const Settings& settings, int key);
void setValue(Settings& settings, int key, const Value& value);
// The value as the file writes it: a host in quotes, true/false, the number.
std::string valueText(const Value& value);

// Why a value cannot be used for key (in Chinese, shown beside the field and in the status line);
// nullopt when it can.
std::optional<std::string> problemWith(int key, const Value& value);

enum class Source { Default, File, Environment };
std::string_view sourceName(Source source);  // "default", "file", "environment"

}  // namespace velmora::settings
