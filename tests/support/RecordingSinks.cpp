/*
 * Appends each delivery to a list per kind, in order of arrival, with one mutex guarding all three
 * lists. Readers get copies made under the lock, so a test can go through them while workers still
 * add more.
 */
#include "support/RecordingSinks.h"

namespace velmora::testing {

void RecordingSinks::appendRow(const Text& label, const Text& address) {
    std::lock_guard lock(mutex_);
    rows_.push_back({label, address});
}

void RecordingSinks::addItem(const Text& text, int group) {
    std::lock_guard lock(mutex_);
    items_.push_back({text, group});
}

void RecordingSinks::showPoster(const ByteBuffer& image) {
    std::lock_guard lock(mutex_);
    posters_.push_back(image);
}

std::vector<Row> RecordingSinks::rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

std::vector<MenuItem> RecordingSinks::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

// A group that received nothing gives an empty list, the same as an unknown group number.
std::vector<Text> RecordingSinks::group(int group) const {
    std::lock_guard lock(mutex_);
    std::vector<Text> texts;
    for (const MenuItem& item : items_) {
        if (item.group == group) {
            texts.push_back(item.text);
        }
    }
    return texts;
}

std::vector<ByteBuffer> RecordingSinks::posters() const {
    std::lock_guard lock(mutex_);
    return posters_;
}

}  // namespace velmora::testing
