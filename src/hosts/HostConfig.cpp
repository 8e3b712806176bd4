/*
 * Chooses the hosts the program talks to and builds addresses from them. One index runs over the
 * search host, the main host and the line hosts, and it selects both the environment variable's
 * name and the field that variable overrides. An override is taken only when it passes the host
 * check; the address builders insert the hosts as they stand.
 */
#include "hosts/HostConfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/HostPort.h"
#include "text/UrlEncode.h"

namespace velmora::hosts {

namespace {

// A row's position is its line number, the same index as in lineHosts, so the order of the table
// must not change.
struct LineService {
    std::string_view scheme;
    std::string_view path;
    std::string_view key;
};

// The services' fixed parts; only line 0 is HTTPS, and line 2's path has no trailing slash.
constexpr std::array<LineService, kPlaybackLineCount> kLineServices = {{
    {"https", "/webcloud/", "v"},
    {"http", "/index.php", "url"},
    {"http", "/yun", "url"},
    {"http", "/tong.php", "url"},
    {"http", "/vip.php", "url"},
    {"http", "/s/", "qt"},
    {"http", "/Common/", "url"},
}};

// The cast matters: a byte above 127 may be a negative char, which isalnum must not be given.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

}  // namespace

bool isHostAndPort(std::string_view value) {
    const auto parts = base::splitHostAndPort(value);
    // "h" and "h:80" pass, while "h:" fails because a colon demands a valid port. Refusing an
    // empty host here also makes the front() calls below valid.
    if (!parts || parts->host.empty() || (parts->hasPort && !base::parsePort(parts->port))) {
        return false;
    }
    if (parts->bracketed) {
        // Only the characters are tested, so a zone suffix such as "%eth0" is refused for its
        // percent sign.
        return std::all_of(parts->host.begin(), parts->host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        });
    }
    return parts->host.front() != '-' && parts->host.front() != '.' &&
           std::all_of(parts->host.begin(), parts->host.end(), isNameChar);
}

std::string& hostAt(HostConfig& config, int index) {
    if (index == kSearchHostIndex) {
        return config.searchHost;
    }
    if (index == kMainHostIndex) {
        return config.mainHost;
    }
    // An index past the last line throws here, and so does one below the first, which becomes a
    // huge size_t.
    return config.lineHosts.at(static_cast<std::size_t>(index - kFirstLineHostIndex));
}

const std::string& hostAt(const HostConfig& config, int index) {
    // The cast is harmless because the other overload only picks a field, and the result is const
    // again.
    return hostAt(const_cast<HostConfig&>(config), index);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

std::string hostVariableName(int index) {
    if (index == kSearchHostIndex) {
        return "VELMORA_SEARCH_HOST";
    }
    if (index == kMainHostIndex) {
        return "VELMORA_MAIN_HOST";
    }
    return "VELMORA_LINE" + std::to_string(index - kFirstLineHostIndex) + "_HOST";
}

HostConfig hostConfigFrom(const std::function<const char*(const char* name)>& lookup, HostConfig base,
                          std::array<bool, kHostCount>* overridden) {
    for (int index = 0; index < kHostCount; ++index) {
        // The name is a temporary that ends with this statement, so lookup must not return a
        // pointer into it.
        const char* value = lookup(hostVariableName(index).c_str());
        // An unset variable and a malformed one are treated alike: base keeps its host and the
        // flag is false.
        const bool usable = value != nullptr && isHostAndPort(value);
        if (usable) {
            hostAt(base, index) = value;
        }
        if (overridden != nullptr) {
            overridden->at(static_cast<std::size_t>(index)) = usable;
        }
    }
    return base;
}

HostConfig hostConfigFromEnvironment() {
    return hostConfigFrom([](const char* name) { return std::getenv(name); });
}

Text searchAddress(const HostConfig& config, const Text& title) {
    return "http://" + config.searchHost + "/index.php?kw=" + text::urlEncode(title, false, true);
}

Text tvSeriesListAddress(const HostConfig& config) {
    return "http://" + config.mainHost + "/dianshi/list.php?cat=all&year=all&act=all&area=all";
}

Text animeListAddress(const HostConfig& config) {
    return "http://" + config.mainHost + "/dongman/list";
}

Text linePrefix(const HostConfig& config, int line) {
    if (line < 0 || line >= kPlaybackLineCount) {
        // An unknown line gives an empty text, which also keeps the unchecked indexing below in
        // range.
        return {};
    }
    const LineService& service = kLineServices[static_cast<std::size_t>(line)];
    Text prefix(service.scheme);
    prefix += "://";
    prefix += config.lineHosts[static_cast<std::size_t>(line)];
    prefix += service.path;
    prefix += '?';
    prefix += service.key;
    prefix += '=';
    return prefix;
}

Text lineRoot(const HostConfig& config, int line) {
    if (line < 0 || line >= kPlaybackLineCount) {
        return {};
    }
    Text root(kLineServices[static_cast<std::size_t>(line)].scheme);
    root += "://";
    root += config.lineHosts[static_cast<std::size_t>(line)];
    root += '/';
    return root;
}

}  // namespace velmora::hosts
