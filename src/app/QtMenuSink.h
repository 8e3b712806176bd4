#pragma once

#include "app/UiPoster.h"
#include "scrape/Sinks.h"

namespace velmora::app {

class RollerMenu;

// Titles from the roller-menu loader, added to their group on the UI thread in the order they come.
class QtMenuSink : public scrape::MenuSink {
public:
    explicit QtMenuSink(RollerMenu* menu);

    void addItem(const Text& text, int group) override;
    // After this, items still arriving are dropped. UI thread only.
    void shutDown() { poster_.detach(); }

private:
    RollerMenu* menu_;
    UiPoster poster_;
};

}  // namespace velmora::app
