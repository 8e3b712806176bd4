#include "app/QtMenuSink.h"

#include <QStringList>
#include <utility>

#include "app/RollerMenu.h"
#include "app/web/WebText.h"

namespace velmora::app {

namespace {

// How long one UI-side turn adds items, and how many it takes from the queue at a time.
constexpr std::chrono::milliseconds kDrainSlice{8};
constexpr std::size_t kChunk = 2000;

}  // namespace

QtMenuSink::Queue::Queue(RollerMenu* target) : menu(target), dispatcher(target) {
}

QtMenuSink::QtMenuSink(RollerMenu* menu) : queue_(std::make_shared<Queue>(menu)) {
}

void QtMenuSink::addItem(const Text& text, int group) {
    QString itemText = gbkToQString(text);
    const std::lock_guard lock(queue_->mutex);
    queue_->items.emplace_back(std::move(itemText), group);
    if (!queue_->drainPosted) {
        queue_->drainPosted = true;
        queue_->dispatcher.post([queue = queue_] { drain(queue); });
    }
}

void QtMenuSink::dropQueued() {
    const std::lock_guard lock(queue_->mutex);
    queue_->items.clear();
}

void QtMenuSink::drain(const std::shared_ptr<Queue>& queue) {
    RollerMenu* const menu = queue->menu;
    const auto until = std::chrono::steady_clock::now() + kDrainSlice;
    do {
        std::deque<std::pair<QString, int>> taken;
        {
            const std::lock_guard lock(queue->mutex);
            const std::size_t count = std::min(kChunk, queue->items.size());
            if (count == 0) {
                queue->drainPosted = false;
                return;
            }
            taken.assign(std::make_move_iterator(queue->items.begin()),
                         std::make_move_iterator(queue->items.begin() + static_cast<std::ptrdiff_t>(count)));
            queue->items.erase(queue->items.begin(),
                               queue->items.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // Runs of one group go in with one call each; the order of the items stays as it came.
        QStringList run;
        int runGroup = taken.front().second;
        for (auto& [text, group] : taken) {
            if (group != runGroup) {
                menu->addItems(std::exchange(run, {}), runGroup);
                runGroup = group;
            }
            run.append(std::move(text));
        }
        menu->addItems(std::move(run), runGroup);
    } while (std::chrono::steady_clock::now() < until);
    // Items remain (or may): let input and painting run, then go on. The flag stays set, so producers do
    // not post a second drain meanwhile.
    queue->dispatcher.post([queue] { drain(queue); });
}

}  // namespace velmora::app
