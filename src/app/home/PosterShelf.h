#pragma once

// The poster cache as the window uses it: reads, decodes and writes run on a thread of their own, so
// the home view never waits on the disk; each decoded poster comes back to the UI thread through
// loaded(). The thread ends (queued work dropped, the job in progress finished) when this goes.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/UiDispatcher.h"
#include "posters/PosterCache.h"

namespace velmora::app {

class PosterShelf : public QObject {
    Q_OBJECT

public:
    // An empty folder keeps nothing and loads nothing (no cache folder could be found).
    explicit PosterShelf(std::filesystem::path folder, QObject* parent = nullptr);
    ~PosterShelf() override;
    PosterShelf(const PosterShelf&) = delete;
    PosterShelf& operator=(const PosterShelf&) = delete;

    // The title's (GBK) poster from the cache, decoded: loaded() follows when one is kept.
    void load(const QByteArray& title);
    // Keeps imageFile as the title's poster (bytes that do not decode as an image are not kept).
    void keep(const QByteArray& title, const QByteArray& imageFile);

signals:
    void loaded(const QByteArray& title, const QImage& poster);

private:
    void post(std::function<void()> job);
    void run();

    std::unique_ptr<posters::PosterCache> cache_;
    std::shared_ptr<UiDispatcher> dispatcher_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts after what it uses
};

}  // namespace velmora::app
