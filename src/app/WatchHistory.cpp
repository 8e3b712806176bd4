#include "app/WatchHistory.h"

#include <utility>

#include "library/OpenLibrary.h"

namespace velmora::app {

WatchHistory::WatchHistory(QObject* parent)
    : QObject(parent), dispatcher_(std::make_shared<UiDispatcher>(this)) {
}

WatchHistory::~WatchHistory() {
    close(std::chrono::milliseconds(0));
    // The worker drains what is queued; its answers go nowhere now.
    worker_.reset();
    if (opener_.joinable()) {
        opener_.join();
    }
}

void WatchHistory::open(std::filesystem::path file) {
    if (opener_.joinable() || closed_) {
        return;
    }
    opener_ = std::thread([file = std::move(file), dispatcher = dispatcher_, this] {
        auto result = std::make_shared<library::OpenResult>(library::openLibrary(file));
        // Runs on the UI thread only while the history is open, so this is still alive there.
        dispatcher->post([this, result] {
            if (result->library) {
                worker_ = std::make_unique<library::LibraryWorker>(std::move(result->library));
            }
            const bool tell = result->outcome == library::OpenOutcome::MovedAsideCorrupt ||
                              result->outcome == library::OpenOutcome::Unavailable;
            emit opened(tell ? QString::fromStdString(result->message) : QString());
        });
    });
}

void WatchHistory::setRecording(bool on) {
    recording_ = on;
}

void WatchHistory::save(library::PositionUpdate update) {
    if (worker_ && recording_) {
        worker_->save(std::move(update));
    }
}

void WatchHistory::write(std::function<bool(library::Library&)> job) {
    if (!worker_) {
        return;
    }
    worker_->write([job = std::move(job), dispatcher = dispatcher_, this](library::Library& library) {
        job(library);
        dispatcher->post([this] { emit cleared(); });
    });
}

void WatchHistory::clearAll() {
    write([](library::Library& library) { return library.clearAll(); });
}

void WatchHistory::clearTitle(std::string title) {
    write([title = std::move(title)](library::Library& library) { return library.clearTitle(title); });
}

void WatchHistory::close(std::chrono::milliseconds timeout) {
    if (!closed_ && worker_) {
        worker_->flush(timeout);
    }
    closed_ = true;
    dispatcher_->detach();
}

}  // namespace velmora::app
