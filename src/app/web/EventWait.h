#pragma once

// How the UI thread handles events while it waits on the renderer (a DOM call's answer, a snapshot being
// decoded, the window walk of a bind). One rule for every such wait: every event is handled, user input
// included, so the window answers however long the renderer takes. A click that starts another search,
// or the close, is handled inside the wait; the waiting code must therefore check afterwards whether
// what it waited for is still wanted (the DOM calls' document generation, the search's number).

#include <QDeadlineTimer>
#include <functional>

namespace velmora::app {

// Handles the events pending now, without waiting for more.
void handlePendingEvents();

// Handles events until keepWaiting() is false or the deadline passes; with pollMs > 0 it asks
// keepWaiting() at least that often (for a condition no event announces).
void waitHandlingEvents(const std::function<bool()>& keepWaiting, QDeadlineTimer deadline, int pollMs = 0);

}  // namespace velmora::app
