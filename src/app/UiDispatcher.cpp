#include "app/UiDispatcher.h"

#include <QMetaObject>
#include <QObject>

namespace velmora::app {

UiDispatcher::UiDispatcher(QObject* target) : target_(target) {
    // Direct connection: runs on the target's thread while it is being destroyed, before the queued
    // calls addressed to it are discarded.
    watch_ = QObject::connect(
        target, &QObject::destroyed, target, [this] { detach(); }, Qt::DirectConnection);
}

UiDispatcher::~UiDispatcher() {
    QObject::disconnect(watch_);
}

void UiDispatcher::post(std::function<void()> call) {
    // Posting under the lock keeps the order across threads and keeps the target alive meanwhile: the
    // target's destruction detaches under the same lock first.
    const std::lock_guard lock(mutex_);
    if (target_ == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(target_, std::move(call), Qt::QueuedConnection);
}

void UiDispatcher::detach() {
    const std::lock_guard lock(mutex_);
    target_ = nullptr;
}

bool UiDispatcher::attached() const {
    const std::lock_guard lock(mutex_);
    return target_ != nullptr;
}

}  // namespace velmora::app
