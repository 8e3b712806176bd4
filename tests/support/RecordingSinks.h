#pragma once

// Sinks that record what the workers hand them, safe to call from several threads.

#include <mutex>
#include <vector>

#include "scrape/Sinks.h"
#include "text/Text.h"

namespace velmora::testing {

struct Row {
    Text label;
    Text address;
    bool operator==(const Row&) const = default;
};

struct MenuItem {
    Text text;
    int group = 0;
    bool operator==(const MenuItem&) const = default;
};

class RecordingSinks final : public scrape::EpisodeSink, public scrape::MenuSink, public scrape::PosterSink {
public:
    void appendRow(const Text& label, const Text& address) override;
    void addItem(const Text& text, int group) override;
    void showPoster(const ByteBuffer& image) override;

    std::vector<Row> rows() const;
    std::vector<MenuItem> items() const;
    // The texts of one group's items, in the order they came.
    std::vector<Text> group(int group) const;
    std::vector<ByteBuffer> posters() const;

private:
    mutable std::mutex mutex_;
    std::vector<Row> rows_;
    std::vector<MenuItem> items_;
    std::vector<ByteBuffer> posters_;
};

}  // namespace velmora::testing
