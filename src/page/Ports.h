#pragma once

// The two platform ports the page automation object talks to: a window system and late-bound
// automation objects. The app implements them over Qt WebEngine; tests use small fakes.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "text/Text.h"

namespace velmora::page {

// A 32-bit window handle; 0 is no window. Handles read as signed values; only positive ones are windows.
using WindowHandle = std::int32_t;

class AutomationObject;
// A counted reference to an automation object; empty when null.
using ObjectRef = std::shared_ptr<AutomationObject>;

// What crosses the automation boundary: nothing, a text (GBK), a number or an object.
using Value = std::variant<std::monostate, Text, double, ObjectRef>;

// A late-bound object reached by member name. A member the object lacks, or a call that fails inside
// the browser, gives an empty Value: callers never see an error.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    virtual Value get(const std::string& member) = 0;
    virtual Value call(const std::string& member, const std::vector<Value>& args) = 0;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual bool isWindow(WindowHandle handle) = 0;
    // Class name as the platform reports it; false when the call fails.
    virtual bool className(WindowHandle handle, std::string& name) = 0;
    // Children of parent in Z order: the first when after is 0, else the one after it; 0 when none.
    virtual WindowHandle nextChild(WindowHandle parent, WindowHandle after) = 0;
    // Lets the UI thread handle its pending events.
    virtual void pumpEvents() = 0;
    // Asks a document window for its document, waiting at most timeoutMs; empty on time-out or failure.
    virtual ObjectRef requestDocument(WindowHandle documentWindow, int timeoutMs) = 0;
};

}  // namespace velmora::page
