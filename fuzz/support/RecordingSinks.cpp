/*
 * Collects rows and items from worker threads under one mutex; the readers return copies made
 * while it is held, so a caller can walk a result while workers go on adding.
 */
#include "RecordingSinks.h"

namespace velmora::fuzz {

void RecordingSinks::appendRow(const Text& label, const Text& address) {
    std::lock_guard lock(mutex_);
    rows_.emplace_back(label, address);
}

void RecordingSinks::addItem(const Text& text, int group) {
    std::lock_guard lock(mutex_);
    items_.emplace_back(text, group);
}

std::vector<std::pair<Text, Text>> RecordingSinks::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

std::vector<std::pair<Text, int>> RecordingSinks::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

}  // namespace velmora::fuzz
