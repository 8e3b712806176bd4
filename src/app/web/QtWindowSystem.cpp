/*
 * Keeps two maps in step, widget to handle and handle to entry, so that plain numbers can stand
 * for Qt widgets. handleOf fills both, and a widget's destroyed() signal leads to forget, which
 * clears both. Most lookups by handle go through entry, which turns away unknown handles and
 * widgets already gone. A document window is an ordinary entry with a class name and a provider
 * added, and requestDocument runs that provider.
 */
#include "app/web/QtWindowSystem.h"

#include "app/web/EventWait.h"

namespace velmora::app {

QtWindowSystem::QtWindowSystem() = default;

QtWindowSystem::~QtWindowSystem() = default;

page::WindowHandle QtWindowSystem::handleOf(QWidget* widget) {
    if (!widget) {
        return 0;
    }
    if (const auto it = handles_.find(widget); it != handles_.end()) {
        return it->second;
    }
    const page::WindowHandle handle = nextHandle_++;
    entries_[handle].widget = widget;
    handles_[widget] = handle;
    // The address may be reused by a later widget: drop the mapping as soon as this one goes.
    QObject::connect(widget, &QObject::destroyed, &watcher_, [this](QObject* object) { forget(object); });
    return handle;
}

QWidget* QtWindowSystem::widget(page::WindowHandle handle) const {
    const auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : it->second.widget.data();
}

// A null widget gets handle 0, for which entry finds nothing, so the call then does nothing.
// Registering a widget again replaces both its name and its provider.
void QtWindowSystem::registerDocumentWindow(QWidget* widget, std::string className,
                                            DocumentProvider provider) {
    Entry* registered = entry(handleOf(widget));
    if (registered) {
        registered->className = std::move(className);
        registered->provider = std::move(provider);
    }
}

// Looks the widget up directly, since handleOf would give a handle to one never seen. The entry
// stays, so the handle remains valid and className falls back to the Qt class.
void QtWindowSystem::unregisterDocumentWindow(QWidget* widget) {
    if (const auto it = handles_.find(widget); it != handles_.end()) {
        Entry& registered = entries_[it->second];
        registered.className.clear();
        registered.provider = nullptr;
    }
}

QtWindowSystem::Entry* QtWindowSystem::entry(page::WindowHandle handle) {
    if (handle <= 0) {
        return nullptr;
    }
    const auto it = entries_.find(handle);
    // The QPointer turns null before destroyed() reaches forget; in between, the entry still
    // exists but no longer counts as a window.
    if (it == entries_.end() || it->second.widget.isNull()) {
        return nullptr;
    }
    return &it->second;
}

// The object serves only as a map key here: its QWidget part is already destroyed when the signal
// arrives.
void QtWindowSystem::forget(QObject* object) {
    const auto it = handles_.find(object);
    if (it == handles_.end()) {
        return;
    }
    entries_.erase(it->second);
    handles_.erase(it);
}

bool QtWindowSystem::isWindow(page::WindowHandle handle) {
    return entry(handle) != nullptr;
}

bool QtWindowSystem::className(page::WindowHandle handle, std::string& name) {
    const Entry* found = entry(handle);
    if (!found) {
        return false;
    }
    name =
        found->className.empty() ? std::string(found->widget->metaObject()->className()) : found->className;
    return true;
}

// With children A, B, C from bottom to top, after = 0 gives C, after = C gives B and after = A
// gives 0. An after that is not a child of parent is never passed, so the result is 0 as well.
page::WindowHandle QtWindowSystem::nextChild(page::WindowHandle parent, page::WindowHandle after) {
    const Entry* found = entry(parent);
    if (!found) {
        return 0;
    }
    QWidget* const previous = after == 0 ? nullptr : widget(after);
    if (after != 0 && !previous) {
        return 0;
    }
    // children() runs from the bottom of the stacking order to the top.
    const QObjectList& children = found->widget->children();
    bool passed = previous == nullptr;
    // NOLINTNEXTLINE(modernize-loop-convert): clang 14 cannot compile std::views::reverse on libstdc++ 12
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        if (!passed) {
            passed = *it == previous;
            continue;
        }
        if ((*it)->isWidgetType()) {
            auto* child = static_cast<QWidget*>(*it);
            if (!child->isWindow()) {
                return handleOf(child);
            }
        }
    }
    return 0;
}

void QtWindowSystem::pumpEvents() {
    handlePendingEvents();
}

page::ObjectRef QtWindowSystem::requestDocument(page::WindowHandle documentWindow, int timeoutMs) {
    const Entry* found = entry(documentWindow);
    if (!found || !found->provider) {
        return {};
    }
    // The provider may run events while it waits; it is copied so that a re-registration then is safe.
    const DocumentProvider provider = found->provider;
    return provider(timeoutMs);
}

}  // namespace velmora::app
