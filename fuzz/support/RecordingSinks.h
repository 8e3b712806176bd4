#pragma once

// Episode and menu sinks that keep what the workers hand them, from any thread.

#include <mutex>
#include <utility>
#include <vector>

#include "scrape/Sinks.h"

namespace velmora::fuzz {

class RecordingSinks final : public scrape::EpisodeSink, public scrape::MenuSink {
public:
    void appendRow(const Text& label, const Text& address) override;
    void addItem(const Text& text, int group) override;

    std::vector<std::pair<Text, Text>> rows() const;
    std::vector<std::pair<Text, int>> items() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<Text, Text>> rows_;
    std::vector<std::pair<Text, int>> items_;
};

}  // namespace velmora::fuzz
