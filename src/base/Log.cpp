/*
 * Holds one atomic pointer to the bound sink and passes messages on to it if it accepts their area
 * and level.
 */
#include "base/Log.h"

#include <atomic>

namespace velmora::base {

namespace {
// The release store in bindLog pairs with the acquire loads below, so a thread that sees the sink
// also sees it fully built.
std::atomic<LogSink*> boundSink{nullptr};
}  // namespace

std::string_view logAreaName(LogArea area) {
    switch (area) {
        case LogArea::Session:
            return "session";
        case LogArea::Http:
            return "http";
        case LogArea::Web:
            return "web";
        case LogArea::Scrape:
            return "scrape";
        case LogArea::Settings:
            return "settings";
        case LogArea::Library:
            return "library";
        case LogArea::Player:
            return "player";
    }
    return "other";
}

void bindLog(LogSink* sink) {
    boundSink.store(sink, std::memory_order_release);
}

bool logEnabled(LogArea area, LogLevel level) {
    LogSink* sink = boundSink.load(std::memory_order_acquire);
    return sink != nullptr && sink->enabled(area, level);
}

void logMessage(LogArea area, LogLevel level, std::string_view message) {
    // Loaded once into a local, so the null test and both calls use the same sink even if the
    // binding changes meanwhile.
    LogSink* sink = boundSink.load(std::memory_order_acquire);
    if (sink != nullptr && sink->enabled(area, level)) {
        sink->write(area, level, message);
    }
}

}  // namespace velmora::base
