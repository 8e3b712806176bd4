#pragma once

#include <QMetaObject>
#include <functional>
#include <mutex>

class QObject;

namespace velmora::app {

// Hands calls from any thread to the thread of one QObject, in the order they were posted. Once
// detached (or once the object is destroyed) further posts are dropped, so a worker that outlives the
// window writes into nothing.
class UiDispatcher {
public:
    explicit UiDispatcher(QObject* target);
    ~UiDispatcher();
    UiDispatcher(const UiDispatcher&) = delete;
    UiDispatcher& operator=(const UiDispatcher&) = delete;

    void post(std::function<void()> call);
    // Call on the target's thread; calls already queued are dropped with the target if it goes.
    void detach();
    bool attached() const;

private:
    mutable std::mutex mutex_;
    QObject* target_;
    QMetaObject::Connection watch_;
};

}  // namespace velmora::app
