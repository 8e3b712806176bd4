#pragma once

#include <QString>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include "app/UiDispatcher.h"
#include "scrape/Sinks.h"

namespace velmora::app {

class RollerMenu;

// Titles from the roller-menu loader, added to their group on the UI thread in the order they come.
// Items are queued and handed over in batches: one posted call per batch instead of one per title, and a
// UI-side turn adds items only for a few milliseconds before it lets the rest of the loop run, so that
// a list page of a million titles never holds the window for long.
class QtMenuSink : public scrape::MenuSink {
public:
    explicit QtMenuSink(RollerMenu* menu);

    void addItem(const Text& text, int group) override;
    // Drops the items queued and not yet in the menu. UI thread only.
    void dropQueued();
    // After this, items still arriving are dropped. UI thread only.
    void shutDown() { queue_->dispatcher.detach(); }

private:
    // Shared with the posted calls, which may run after the sink has gone.
    struct Queue {
        explicit Queue(RollerMenu* target);
        RollerMenu* menu;
        UiDispatcher dispatcher;
        std::mutex mutex;
        std::deque<std::pair<QString, int>> items;
        // A drain call is posted and has not yet taken the last item.
        bool drainPosted = false;
    };

    // UI thread: adds queued items for at most a time slice and posts itself again when items remain.
    static void drain(const std::shared_ptr<Queue>& queue);

    std::shared_ptr<Queue> queue_;
};

}  // namespace velmora::app
