#pragma once

// The window-system port over Qt widgets. Handles are small positive numbers handed out the first time
// a widget is seen and never reused; a destroyed widget's handle stops being a window. Widgets report
// their QMetaObject class unless one was registered for them, as an HTML view does for its document
// window, which also answers the document request.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "page/Ports.h"

namespace velmora::app {

class QtWindowSystem : public page::WindowSystem {
public:
    using DocumentProvider = std::function<page::ObjectRef(int timeoutMs)>;

    QtWindowSystem();
    ~QtWindowSystem() override;
    QtWindowSystem(const QtWindowSystem&) = delete;
    QtWindowSystem& operator=(const QtWindowSystem&) = delete;

    // The widget's handle, given out on first use; 0 for no widget.
    page::WindowHandle handleOf(QWidget* widget);
    // The live widget behind a handle, or null.
    QWidget* widget(page::WindowHandle handle) const;
    // Registers a document window: the class it reports and what answers its document requests.
    void registerDocumentWindow(QWidget* widget, std::string className, DocumentProvider provider);
    void unregisterDocumentWindow(QWidget* widget);

    bool isWindow(page::WindowHandle handle) override;
    bool className(page::WindowHandle handle, std::string& name) override;
    // Child widgets (not separate top-level windows) from the top of the stacking order down.
    page::WindowHandle nextChild(page::WindowHandle parent, page::WindowHandle after) override;
    // Handles pending events by the one rule of app/web/EventWait.h, user input included.
    void pumpEvents() override;
    page::ObjectRef requestDocument(page::WindowHandle documentWindow, int timeoutMs) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        std::string className;  // empty: the QMetaObject class
        DocumentProvider provider;
    };

    Entry* entry(page::WindowHandle handle);
    void forget(QObject* object);

    std::map<page::WindowHandle, Entry> entries_;
    std::unordered_map<const QObject*, page::WindowHandle> handles_;
    page::WindowHandle nextHandle_ = 1;
    // Owns the destroyed() connections, so none outlives this object.
    QObject watcher_;
};

}  // namespace velmora::app
