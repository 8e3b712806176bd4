#include "app/LineHealth.h"

#include <algorithm>
#include <limits>
#include <system_error>

#include "http/Probe.h"

namespace velmora::app {

LineHealth::LineHealth(QObject* parent, std::chrono::milliseconds limit) : QObject(parent), limit_(limit) {
}

LineHealth::~LineHealth() {
    stop();
}

void LineHealth::start(const QStringList& addresses) {
    stop();
    const std::uint64_t round = ++round_;
    cancel_ = std::make_unique<http::CancelToken>();
    probes_.reserve(static_cast<std::size_t>(addresses.size()));
    for (int line = 0; line < addresses.size(); ++line) {
        // Roots are plain ASCII (the host passed the host-and-port check), the same bytes in every code
        // page.
        Text root = addresses.at(line).toStdString();
        try {
            probes_.emplace_back([this, round, line, root = std::move(root), cancel = cancel_.get(),
                                  limit = limit_] {
                const http::ProbeResult result = http::probe(root, limit, cancel);
                std::optional<int> milliseconds;
                if (result.reachable) {
                    milliseconds = static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                        result.elapsed.count(), std::numeric_limits<int>::max()));
                }
                // Runs on the UI thread only while this object lives; the round tells a stopped one apart.
                dispatcher_.post([this, round, line, milliseconds] { report(round, line, milliseconds); });
            });
        } catch (const std::system_error&) {
            // No thread to be had: the line shows as unavailable instead of waiting for ever.
            dispatcher_.post([this, round, line] { report(round, line, std::nullopt); });
        }
    }
}

void LineHealth::stop() {
    if (cancel_) {
        cancel_->cancel();
    }
    for (std::thread& probe : probes_) {
        probe.join();
    }
    probes_.clear();
    // Calls the joined threads posted are still queued; they belong to a round that is over.
    ++round_;
}

void LineHealth::report(std::uint64_t round, int line, std::optional<int> milliseconds) {
    if (round == round_) {
        emit lineProbed(line, milliseconds);
    }
}

}  // namespace velmora::app
