#pragma once

// Host names of the portal and the playback-line services, and the addresses built from them. The
// defaults point at the sample portal on loopback; the settings file sets them and environment variables
// override each host. A plain value: the session holds the one in effect and replaces it whole when the
// settings change.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace velmora::hosts {

inline constexpr int kPlaybackLineCount = 7;

struct HostConfig {
    // Each is "host" or "host:port". The defaults are the sample portal's ports, kept below Linux's
    // ephemeral range so that outgoing connections never hold them.
    std::string searchHost = "127.0.0.1:28380";
    std::string mainHost = "127.0.0.1:28380";
    std::array<std::string, kPlaybackLineCount> lineHosts = {
        "127.0.0.1:28381", "127.0.0.1:28382", "127.0.0.1:28383", "127.0.0.1:28384",
        "127.0.0.1:28385", "127.0.0.1:28386", "127.0.0.1:28387"};

    friend bool operator==(const HostConfig&, const HostConfig&) = default;
};

// The hosts counted from 0: the search site, the main site, then lines 0 to 6.
inline constexpr int kHostCount = 2 + kPlaybackLineCount;
inline constexpr int kSearchHostIndex = 0;
inline constexpr int kMainHostIndex = 1;
inline constexpr int kFirstLineHostIndex = 2;
// A host by that number; index must be in 0..kHostCount-1.
std::string& hostAt(HostConfig& config, int index);
const std::string& hostAt(const HostConfig& config, int index);
// "VELMORA_SEARCH_HOST", "VELMORA_MAIN_HOST", "VELMORA_LINE0_HOST" .. "VELMORA_LINE6_HOST".
std::string hostVariableName(int index);

// The defaults, overridden by VELMORA_SEARCH_HOST, VELMORA_MAIN_HOST and VELMORA_LINE0_HOST ..
// VELMORA_LINE6_HOST. A value that is not a plain "host[:port]" (say, one carrying a path, a user or
// a space) keeps the default, so no variable can smuggle another address shape into the prefixes.
HostConfig hostConfigFromEnvironment();
// The same with lookup standing in for the environment (nullptr: not set), over base instead of the
// defaults (the settings file's hosts).
// overridden, when given, tells which hosts a variable set (by index).
HostConfig hostConfigFrom(const std::function<const char*(const char* name)>& lookup, HostConfig base = {},
                          std::array<bool, kHostCount>* overridden = nullptr);

// A host name, IPv4 address or bracketed IPv6 address, optionally ":" and a port from 1 to 65535.
bool isHostAndPort(std::string_view value);

// "http://<search>/index.php?kw=" and the title's UTF-8 bytes, every one percent-encoded.
Text searchAddress(const HostConfig& config, const Text& title);
// The two list pages of the main site that fill the roller menu (UTF-8 pages).
Text tvSeriesListAddress(const HostConfig& config);
Text animeListAddress(const HostConfig& config);
// Line 0..6's prefix: scheme "://" host path "?" key "="; the episode address goes right after it.
// Empty outside 0..6.
Text linePrefix(const HostConfig& config, int line);
// Line 0..6's service root: scheme "://" host "/", what a health check asks. Empty outside 0..6.
Text lineRoot(const HostConfig& config, int line);

}  // namespace velmora::hosts
