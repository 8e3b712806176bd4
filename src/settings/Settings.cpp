/*
 * Describes the settings by number: one constant table gives each key its file table, name and
 * kind, and the functions that read, write or check a value take that number. Values travel as a
 * variant of string, bool and int. problemWith is the gate: it checks both the held type and the
 * content, and setValue relies on that having been done. The texts it returns are meant for the
 * user.
 */
#include "settings/Settings.h"

#include <algorithm>
#include <type_traits>

#include "base/HostPort.h"

namespace velmora::settings {

namespace {

// The position is the key's number, which valueOf and setValue turn into a field: the hosts fill
// the first places in hostAt's order, then come kRecordHistoryKey, kNextEpisodeKey and
// kCountdownKey. Moving a row alone would pair a name with another field.
constexpr std::array<KeySpec, kKeyCount> kKeys = {{
    {"hosts", "search", KeyKind::Host},
    {"hosts", "main", KeyKind::Host},
    {"hosts", "line0", KeyKind::Host},
    {"hosts", "line1", KeyKind::Host},
    {"hosts", "line2", KeyKind::Host},
    {"hosts", "line3", KeyKind::Host},
    {"hosts", "line4", KeyKind::Host},
    {"hosts", "line5", KeyKind::Host},
    {"hosts", "line6", KeyKind::Host},
    {"history", "record", KeyKind::Flag},
    {"playback", "next_episode", KeyKind::Flag},
    {"playback", "next_episode_countdown", KeyKind::Seconds},
}};

// What is wrong with a host, the first mistake found: each names its own.
std::string hostProblem(std::string_view host) {
    if (host.empty()) {
        return "应为主机或主机:端口，不能空着";
    }
    if (std::any_of(host.begin(), host.end(), [](char c) { return c == ' ' || c == '\t'; })) {
        return "应为主机或主机:端口，不带空格";
    }
    if (host.find("://") != std::string_view::npos) {
        return "应为主机或主机:端口，不带协议（如 http://）";
    }
    if (host.find('@') != std::string_view::npos) {
        return "应为主机或主机:端口，不带用户名（@ 及其前面）";
    }
    if (host.find_first_of("/?#") != std::string_view::npos) {
        return "应为主机或主机:端口，不带路径（/ 及其后面）";
    }
    // A port is blamed only when there is a host in front of it, so a text with an empty host
    // falls through to the general message.
    if (const auto parts = base::splitHostAndPort(host);
        parts && parts->hasPort && !parts->host.empty() && !base::parsePort(parts->port)) {
        return "端口应为 1 到 65535 的整数";
    }
    return "应为主机或主机:端口，例如 www.example.com 或 192.168.1.5:8080";
}

}  // namespace

const std::array<KeySpec, kKeyCount>& keys() {
    return kKeys;
}

std::string keyPath(int key) {
    const KeySpec& spec = kKeys.at(static_cast<std::size_t>(key));
    return std::string(spec.table) + "." + std::string(spec.name);
}

Value valueOf(const Settings& settings, int key) {
    if (key < hosts::kHostCount) {
        return hosts::hostAt(settings.hosts, key);
    }
    if (key == kRecordHistoryKey) {
        return settings.recordHistory;
    }
    if (key == kNextEpisodeKey) {
        return settings.nextEpisode;
    }
    return settings.nextEpisodeCountdown;
}

// std::get throws std::bad_variant_access when value holds another type, and the range is not
// looked at here, so problemWith has to accept the value first.
void setValue(Settings& settings, int key, const Value& value) {
    if (key < hosts::kHostCount) {
        hosts::hostAt(settings.hosts, key) = std::get<std::string>(value);
    } else if (key == kRecordHistoryKey) {
        settings.recordHistory = std::get<bool>(value);
    } else if (key == kNextEpisodeKey) {
        settings.nextEpisode = std::get<bool>(value);
    } else {
        settings.nextEpisodeCountdown = std::get<int>(value);
    }
}

std::string valueText(const Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return "\"" + v + "\"";
            } else if constexpr (std::is_same_v<T, bool>) {
                // bool needs its own branch, since std::to_string would write it as 1 or 0.
                return v ? "true" : "false";
            } else {
                return std::to_string(v);
            }
        },
        value);
}

std::optional<std::string> problemWith(int key, const Value& value) {
    switch (kKeys.at(static_cast<std::size_t>(key)).kind) {
        case KeyKind::Host:
            if (!std::holds_alternative<std::string>(value)) {
                return "应为带引号的文字";
            }
            if (!hosts::isHostAndPort(std::get<std::string>(value))) {
                return hostProblem(std::get<std::string>(value));
            }
            return std::nullopt;
        case KeyKind::Flag:
            if (!std::holds_alternative<bool>(value)) {
                return "应为 true 或 false";
            }
            return std::nullopt;
        case KeyKind::Seconds:
            if (!std::holds_alternative<int>(value) || std::get<int>(value) < kMinCountdown ||
                std::get<int>(value) > kMaxCountdown) {
                // The message spells the limits out, so it has to follow any change of
                // kMinCountdown or kMaxCountdown.
                return "应为 0 到 60 的整秒数";
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::string_view sourceName(Source source) {
    switch (source) {
        case Source::Default:
            return "default";
        case Source::File:
            return "file";
        case Source::Environment:
            return "environment";
    }
    return "default";
}

bool isPortalId(std::string_view id) {
    constexpr std::size_t kMostBytes = 32;
    // all_of is true for an empty range, so the empty id is excluded by its own test.
    return !id.empty() && id.size() <= kMostBytes && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace velmora::settings
