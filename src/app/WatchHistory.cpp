/*
 * Keeps the watch history's file work off the UI thread: an opener thread opens the library and
 * reads the first lists, then a LibraryWorker takes the library over and is handed the writes.
 * beginOpen starts the opener, and deliverOpening creates worker_ and emits opened; until then
 * saves, marks and clearing calls are dropped. Both threads answer through the shared dispatcher,
 * which close detaches so that later posts go nowhere. openingMutex_ guards the hand-over of the
 * opening's result.
 */
#include "app/WatchHistory.h"

#include <utility>

namespace velmora::app {

namespace {

QString damagedNotice(const std::filesystem::path& file, const std::string& reason) {
    return QStringLiteral("观看记录文件已损坏，本次不记录：%1（%2）")
        .arg(QString::fromStdString(file.string()), QString::fromStdString(reason));
}

}  // namespace

// The dispatcher is shared because the jobs on other threads hold their own copy of the pointer
// and may post after close has detached it.
WatchHistory::WatchHistory(QObject* parent)
    : QObject(parent), dispatcher_(std::make_shared<UiDispatcher>(this)) {
}

WatchHistory::~WatchHistory() {
    close(std::chrono::milliseconds(0));
    // The worker drains what is queued; its answers go nowhere now.
    worker_.reset();
    // The opener writes to members through this, so it must end before they are destroyed;
    // destroying a thread still joinable would also terminate the program. This waits for an
    // opening still under way.
    if (opener_.joinable()) {
        opener_.join();
    }
}

void WatchHistory::open(std::filesystem::path file, std::chrono::milliseconds wait) {
    beginOpen(std::move(file));
    awaitOpen(wait);
}

void WatchHistory::beginOpen(std::filesystem::path file) {
    // opener_ stays joinable until the destructor joins it, so a second call does nothing, even
    // after the first opening has finished or failed.
    if (opener_.joinable() || closed_) {
        return;
    }
    opener_ = std::thread([file = std::move(file), dispatcher = dispatcher_, this] {
        Opening opening{library::openLibrary(file), {}, {}};
        if (opening.result.library) {
            opening.titles = opening.result.library->recentTitles();
            opening.home.cards = opening.result.library->continueWatching(kHomeCards);
            opening.home.follows = opening.result.library->follows();
            // A file of ours with damaged pages opens; its first read tells.
            if (opening.result.library->damaged()) {
                // The notice is built before the reset, since the failure text comes from the
                // library itself.
                opening.result.message =
                    damagedNotice(file, opening.result.library->lastFailure()).toStdString();
                opening.result.library.reset();
                opening.result.outcome = library::OpenOutcome::Unavailable;
            }
        }
        {
            const std::lock_guard lock(openingMutex_);
            opening_ = std::move(opening);
        }
        openingReady_.notify_all();
        // Runs on the UI thread only while the history is open, so this is still alive there.
        dispatcher->post([this] { deliverOpening(); });
    });
}

void WatchHistory::awaitOpen(std::chrono::milliseconds wait) {
    if (!opener_.joinable()) {
        return;
    }
    std::unique_lock lock(openingMutex_);
    // Returns at once when the result is already there. On a timeout nothing is lost: the call the
    // opener posts delivers the result later.
    if (openingReady_.wait_for(lock, wait, [this] { return opening_.has_value(); })) {
        // deliverOpening takes openingMutex_ itself, so it must be free by then.
        lock.unlock();
        deliverOpening();
    }
}

void WatchHistory::deliverOpening() {
    std::optional<Opening> opening;
    {
        const std::lock_guard lock(openingMutex_);
        // Both awaitOpen and the posted call can get here. delivered_ is what stops the second,
        // because an optional that was moved from still holds a value and opening_ alone would not
        // tell.
        if (delivered_ || !opening_) {
            return;
        }
        delivered_ = true;
        opening = std::move(opening_);
    }
    if (opening->result.library) {
        // Read before the library moves into the worker, as the damage notice needs the path
        // later.
        const std::filesystem::path file = opening->result.library->file();
        worker_ = std::make_unique<library::LibraryWorker>(std::move(opening->result.library));
        worker_->onDamage([dispatcher = dispatcher_, file, this](const std::string& reason) {
            // Runs on the UI thread only while the history is open.
            dispatcher->post([this, notice = damagedNotice(file, reason)] {
                // Set on the UI thread by way of the dispatcher, where save reads it, so it needs
                // no lock.
                broken_ = true;
                emit failed(notice);
            });
        });
    }
    // Stored before opened is emitted, so that its listeners find the worker and the first lists
    // in place.
    openingTitles_ = std::move(opening->titles);
    openingHome_ = std::move(opening->home);
    // Just these two outcomes carry a message to the user; any other emits opened with an empty
    // text.
    const bool tell = opening->result.outcome == library::OpenOutcome::MovedAsideCorrupt ||
                      opening->result.outcome == library::OpenOutcome::Unavailable;
    emit opened(tell ? QString::fromStdString(opening->result.message) : QString());
}

void WatchHistory::setRecording(bool on) {
    recording_ = on;
}

void WatchHistory::save(library::PositionUpdate update) {
    // Positions are dropped without a word while recording is off or after damage was reported.
    // The other writes, marks and clearing included, check just for a worker.
    if (worker_ && recording_ && !broken_) {
        worker_->save(std::move(update));
    }
}

void WatchHistory::update(std::function<void(library::Library&)> job) {
    if (worker_) {
        worker_->write(std::move(job));
    }
}

void WatchHistory::clearThen(std::function<bool(library::Library&)> job) {
    if (!worker_) {
        return;
    }
    worker_->write([job = std::move(job), dispatcher = dispatcher_, this](library::Library& library) {
        job(library);
        // Posted from inside the job, so cleared is emitted after the job has run; without a
        // worker it is not emitted at all.
        dispatcher->post([this] { emit cleared(); });
    });
}

void WatchHistory::setOpeningEnd(std::string title, double seconds) {
    if (worker_) {
        worker_->write([title = std::move(title), seconds](library::Library& library) {
            library.setOpeningEnd(title, seconds);
        });
    }
}

void WatchHistory::setEndingStart(std::string title, double seconds) {
    if (worker_) {
        worker_->write([title = std::move(title), seconds](library::Library& library) {
            library.setEndingStart(title, seconds);
        });
    }
}

void WatchHistory::clearMarks(std::string title) {
    if (worker_) {
        worker_->write([title = std::move(title)](library::Library& library) { library.clearMarks(title); });
    }
}

void WatchHistory::clearAll() {
    clearThen([](library::Library& library) { return library.clearAll(); });
}

void WatchHistory::clearTitle(std::string title) {
    clearThen([title = std::move(title)](library::Library& library) { return library.clearTitle(title); });
}

void WatchHistory::close(std::chrono::milliseconds timeout) {
    // Queued writes get up to timeout to finish before the worker is told to abandon. closed_
    // keeps the destructor from waiting again after an earlier close, and also blocks a later
    // beginOpen.
    if (!closed_ && worker_ && !worker_->flush(timeout)) {
        worker_->abandon();
    }
    closed_ = true;
    dispatcher_->detach();
}

}  // namespace velmora::app
