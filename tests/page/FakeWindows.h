/*
 * Stands in for the window system with a tree that the test builds through add and may change at
 * any time through the public fields. Queries look handles up without adding them, so an unknown
 * handle behaves like a missing window. Class reads and document requests are logged by handle,
 * and child steps and pumps are counted, failed attempts included. The separate CountedObject lets
 * a test see when the last reference to a document is dropped.
 */
#pragma once

// A scripted window tree for the binding tests: windows with a class name, children in Z order (first
// = top), a liveness flag and an optional document. Records what the agent asked, in order.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "page/Ports.h"

namespace velmora::page::testing {

class FakeWindows : public WindowSystem {
public:
    // classNameFails refuses only the class name: the window still counts as alive, which a dead
    // one does not.
    struct Window {
        std::string className;
        WindowHandle parent = 0;
        std::vector<WindowHandle> children;
        bool alive = true;
        bool classNameFails = false;
        std::function<ObjectRef()> document;  // empty: the window does not answer
    };

    // Children go to the end of the parent's list, so the one added first is on top. Parent 0
    // means no parent, and a parent handle not yet known gets an entry of its own.
    WindowHandle add(WindowHandle handle, WindowHandle parent, std::string className) {
        windows[handle].className = std::move(className);
        windows[handle].parent = parent;
        if (parent != 0) {
            windows[parent].children.push_back(handle);
        }
        return handle;
    }

    bool isWindow(WindowHandle handle) override {
        const auto it = windows.find(handle);
        return it != windows.end() && it->second.alive;
    }

    // On failure name is left as it was, so callers must go by the result.
    bool className(WindowHandle handle, std::string& name) override {
        classReads.push_back(handle);
        const auto it = windows.find(handle);
        if (it == windows.end() || !it->second.alive || it->second.classNameFails) {
            return false;
        }
        name = it->second.className;
        return true;
    }

    // With children 10, 20, 30, an after of 0 gives 10, 20 gives 30, and 30 or an unknown handle
    // gives 0. A full walk of three thus counts four steps. Dead children are still returned.
    WindowHandle nextChild(WindowHandle parent, WindowHandle after) override {
        ++childSteps;
        const auto it = windows.find(parent);
        if (it == windows.end()) {
            return 0;
        }
        const auto& children = it->second.children;
        if (after == 0) {
            return children.empty() ? 0 : children.front();
        }
        // Written as i + 1 < size because size - 1 would wrap around on an empty list.
        for (std::size_t i = 0; i + 1 < children.size(); ++i) {
            if (children[i] == after) {
                return children[i + 1];
            }
        }
        return 0;
    }

    // Counted before the hook runs, so onPump can read pumps to act on a given round, for example
    // to close a window. An empty std::function would throw if called, hence the test.
    void pumpEvents() override {
        ++pumps;
        if (onPump) {
            onPump();
        }
    }

    // The timeout is recorded, not waited for. The document function runs on each request, so it
    // can answer differently from one to the next.
    ObjectRef requestDocument(WindowHandle documentWindow, int timeoutMs) override {
        documentRequests.push_back(documentWindow);
        lastTimeoutMs = timeoutMs;
        const auto it = windows.find(documentWindow);
        if (it == windows.end() || !it->second.alive || !it->second.document) {
            return {};
        }
        return it->second.document();
    }

    std::map<WindowHandle, Window> windows;
    std::vector<WindowHandle> classReads;
    std::vector<WindowHandle> documentRequests;
    int childSteps = 0;
    int pumps = 0;
    int lastTimeoutMs = 0;
    std::function<void()> onPump;
};

// An automation object that counts how many instances are alive, to see references released.
class CountedObject : public AutomationObject {
public:
    // Keeps a reference to the caller's counter, so that counter must outlive the object.
    explicit CountedObject(int& alive) : alive_(alive) { ++alive_; }
    ~CountedObject() override { --alive_; }
    Value get(const std::string&) override { return {}; }
    Value call(const std::string&, const std::vector<Value>&) override { return {}; }

private:
    int& alive_;
};

}  // namespace velmora::page::testing
