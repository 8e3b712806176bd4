#pragma once

// The watch library as the window uses it. The file is opened on a thread of its own, so the window is
// not held back; then a LibraryWorker owns it, and every read and write runs on that worker's thread.
// Answers come back to the UI thread through the dispatcher, and are dropped once the history is
// closed. Recording is a switch the user flips at run time; a library that could not be opened keeps
// history off for the whole run.

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/UiDispatcher.h"
#include "library/LibraryWorker.h"
#include "library/OpenLibrary.h"

namespace velmora::app {

// What the home view shows, read in one job: the cards of 继续观看 and the followed titles.
struct HomeContents {
    std::vector<library::EpisodeRecord> cards;
    std::vector<library::FollowRecord> follows;
};
// The cards the home view shows at most: the titles watched most recently.
inline constexpr std::size_t kHomeCards = 40;

class WatchHistory : public QObject {
    Q_OBJECT

public:
    explicit WatchHistory(QObject* parent = nullptr);
    ~WatchHistory() override;
    WatchHistory(const WatchHistory&) = delete;
    WatchHistory& operator=(const WatchHistory&) = delete;

    // Opens (or makes) the file off the UI thread, reading the recent titles there too; opened follows
    // on the UI thread. Waits at most wait for it: a quick open is delivered before this returns, so
    // the window shows with its group filled; a slow one arrives later. Once.
    void open(std::filesystem::path file, std::chrono::milliseconds wait);
    // open in two halves, so that the caller can build its window while the file opens: beginOpen
    // starts it (once), awaitOpen waits at most wait and delivers it when it is in by then.
    void beginOpen(std::filesystem::path file);
    void awaitOpen(std::chrono::milliseconds wait);
    // The recent titles read at the open (most recent first), once; empty afterwards.
    std::vector<library::TitleRecord> takeOpeningTitles() { return std::move(openingTitles_); }
    // The home view's contents read at the open, once; empty afterwards.
    HomeContents takeOpeningHome() { return std::move(openingHome_); }
    bool available() const { return worker_ != nullptr; }

    bool recording() const { return recording_; }
    void setRecording(bool on);

    // Queues the write; dropped while recording is off or the library is not open.
    void save(library::PositionUpdate update);

    // Runs job on the library's thread and hands its answer to answer on the UI thread. Nothing runs
    // when the library is not open.
    template <typename Answer>
    void read(std::function<Answer(library::Library&)> job, std::function<void(Answer)> answer) {
        if (!worker_) {
            return;
        }
        worker_->read([job = std::move(job), answer = std::move(answer),
                       dispatcher = dispatcher_](library::Library& library) {
            auto result = std::make_shared<Answer>(job(library));
            dispatcher->post([answer, result] { answer(std::move(*result)); });
        });
    }

    // A title's opening and ending marks (GBK title; seconds into each episode). Written whether or not
    // recording is on: the user set them by hand. Nothing happens when the library is not open.
    void setOpeningEnd(std::string title, double seconds);
    void setEndingStart(std::string title, double seconds);
    void clearMarks(std::string title);

    // A change of the library's own (follows, hidden cards) queued in order with the rest; nothing
    // happens when the library is not open.
    void update(std::function<void(library::Library&)> job);

    // Both answer with cleared() on the UI thread when done.
    void clearAll();
    void clearTitle(std::string title);

    // Waits at most timeout for the queued writes, then drops every answer still to come, and what is
    // still queued (another program holds the file locked) with a log line. Repeatable.
    void close(std::chrono::milliseconds timeout);

signals:
    // The library is open, or could not be: notice is the text for the status line when there is
    // something to tell (a file moved aside, history off for this run), empty otherwise.
    void opened(const QString& notice);
    // A save found the file damaged: history is off for the rest of the run; notice says why. Once.
    void failed(const QString& notice);
    void cleared();

private:
    struct Opening {
        library::OpenResult result;
        std::vector<library::TitleRecord> titles;
        HomeContents home;
    };
    // UI thread: installs the opened library and tells it, unless already done.
    void deliverOpening();
    // Runs a clearing job on the library's thread, then tells cleared() on the UI thread.
    void clearThen(std::function<bool(library::Library&)> job);

    std::shared_ptr<UiDispatcher> dispatcher_;
    std::unique_ptr<library::LibraryWorker> worker_;
    std::thread opener_;
    std::mutex openingMutex_;
    std::condition_variable openingReady_;
    std::optional<Opening> opening_;  // the opener's result until delivered
    bool delivered_ = false;
    std::vector<library::TitleRecord> openingTitles_;
    HomeContents openingHome_;
    bool recording_ = true;
    bool broken_ = false;  // a save found the file damaged
    bool closed_ = false;
};

}  // namespace velmora::app
