#pragma once

// The core's log port. Core code reports warnings and failures here, in UTF-8, with the address or
// file they concern; the program binds the port to its Qt logging categories (velmora.<area>);
// velmora-cli and the tests leave it unbound, which drops every message. The binding is the one
// process-wide value beside AppState, as a platform's own log is: set once at start-up before any
// worker runs, read by any thread.

#include <array>
#include <string>
#include <string_view>

namespace velmora::base {

// The log's areas: the enum and, in its order, each one's name (its Qt category is "velmora." and the
// name). A new area is one entry in each.
enum class LogArea { Session, Http, Web, Scrape, Settings, Library, Player };
inline constexpr std::array<std::string_view, 7> kLogAreaNames{"session",  "http",    "web",   "scrape",
                                                               "settings", "library", "player"};
static_assert(kLogAreaNames.size() == static_cast<std::size_t>(LogArea::Player) + 1,
              "a name for every log area");
enum class LogLevel { Debug, Info, Warning };

// The area's category name without the "velmora." prefix: "session", "http", ...
std::string_view logAreaName(LogArea area);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual bool enabled(LogArea area, LogLevel level) const = 0;
    virtual void write(LogArea area, LogLevel level, std::string_view message) = 0;
};

// Binds the port; nullptr unbinds it. The sink must outlive every thread that may still log.
void bindLog(LogSink* sink);

bool logEnabled(LogArea area, LogLevel level);
void logMessage(LogArea area, LogLevel level, std::string_view message);

inline void logWarning(LogArea area, std::string_view message) {
    logMessage(area, LogLevel::Warning, message);
}
inline void logInfo(LogArea area, std::string_view message) {
    logMessage(area, LogLevel::Info, message);
}
inline void logDebug(LogArea area, std::string_view message) {
    logMessage(area, LogLevel::Debug, message);
}

}  // namespace velmora::base
