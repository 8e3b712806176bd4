/*
 * Keeps the process's one log sink in an atomic pointer; a message is dropped while that pointer
 * is null or when the sink refuses its area and level.
 */
#include "base/Log.h"

#include <atomic>

namespace velmora::base {

namespace {
std::atomic<LogSink*> boundSink{nullptr};
}  // namespace

std::string_view logAreaName(LogArea area) {
    const auto index = static_cast<std::size_t>(area);
    return index < kLogAreaNames.size() ? kLogAreaNames.at(index) : "other";
}

void bindLog(LogSink* sink) {
    // The release pairs with the acquire loads below, so a thread that sees the pointer also sees
    // the sink fully built.
    boundSink.store(sink, std::memory_order_release);
}

bool logEnabled(LogArea area, LogLevel level) {
    LogSink* sink = boundSink.load(std::memory_order_acquire);
    return sink != nullptr && sink->enabled(area, level);
}

void logMessage(LogArea area, LogLevel level, std::string_view message) {
    LogSink* sink = boundSink.load(std::memory_order_acquire);
    if (sink != nullptr && sink->enabled(area, level)) {
        sink->write(area, level, message);
    }
}

}  // namespace velmora::base
