/*
 * Stores rows, menu items and posters in the order the calls arrive and lets a test read them
 * back. A single mutex guards the three lists, and the readers return copies, so a result stays
 * stable while workers keep adding.
 */
#pragma once

// Sinks that record what the workers hand them, safe to call from several threads.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "scrape/Sinks.h"

namespace velmora::scrape::testing {

struct Row {
    Text label;
    Text address;
    // Lets a test compare whole vectors of rows in one expectation.
    bool operator==(const Row&) const = default;
};

struct MenuItem {
    Text text;
    int group;
    bool operator==(const MenuItem&) const = default;
};

class RecordingSinks : public EpisodeSink, public MenuSink, public PosterSink {
public:
    void appendRow(const Text& label, const Text& address) override {
        std::lock_guard lock(mutex_);
        rows_.push_back({label, address});
    }
    void addItem(const Text& text, int group) override {
        std::lock_guard lock(mutex_);
        items_.push_back({text, group});
    }
    void showPoster(const ByteBuffer& image) override {
        std::lock_guard lock(mutex_);
        posters_.push_back(image);
    }

    std::vector<Row> rows() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    std::vector<MenuItem> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    // Keeps the order in which the items were added; a group without items gives an empty vector.
    std::vector<Text> group(int group) const {
        std::lock_guard lock(mutex_);
        std::vector<Text> texts;
        for (const MenuItem& item : items_) {
            if (item.group == group) {
                texts.push_back(item.text);
            }
        }
        return texts;
    }
    std::vector<ByteBuffer> posters() const {
        std::lock_guard lock(mutex_);
        return posters_;
    }

private:
    // Mutable because the const readers lock it too. It is not recursive, so a method holding it
    // must not call another one that locks.
    mutable std::mutex mutex_;
    std::vector<Row> rows_;
    std::vector<MenuItem> items_;
    std::vector<ByteBuffer> posters_;
};

}  // namespace velmora::scrape::testing
