/*
 * Public calls wrap their work in closures, which post() queues and run() executes one at a time,
 * in order, on the worker thread. The cache is read and written only inside those jobs, so mutex_
 * guards just jobs_ and stopping_. A decoded image goes back through dispatcher_, which each load
 * job holds by its own shared pointer.
 */
#include "app/home/PosterShelf.h"

#include <QBuffer>
#include <QImageReader>
#include <string>
#include <string_view>

namespace velmora::app {
namespace {

// A cached poster is the portal's picture; a file that claims more pixels than this is not one.
constexpr int kMaxPosterSide = 4096;

QImage decode(const std::string& bytes) {
    // Wraps the bytes without copying them, so they must stay alive and unchanged until the read
    // below is done.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The size is asked for before the pixels are decoded, so an oversized picture is refused
    // early: 4096 x 4096 passes, 4097 x 10 does not. A picture whose size can't be told is refused
    // too.
    if (!size.isValid() || size.width() > kMaxPosterSide || size.height() > kMaxPosterSide) {
        return {};
    }
    QImage image = reader.read();
    // Detached from the buffer, which goes with this frame.
    image.detach();
    return image;
}

}  // namespace

PosterShelf::PosterShelf(std::filesystem::path folder, QObject* parent)
    : QObject(parent),
      cache_(folder.empty() ? nullptr : std::make_unique<posters::PosterCache>(std::move(folder))),
      dispatcher_(std::make_shared<UiDispatcher>(this)),
      thread_([this] { run(); }) {
}

PosterShelf::~PosterShelf() {
    dispatcher_->detach();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Waits for the job in progress, which still uses the cache and this object's members.
    thread_.join();
}

void PosterShelf::load(const QByteArray& title) {
    if (!cache_) {
        return;
    }
    post([this, title, dispatcher = dispatcher_] {
        const auto bytes =
            cache_->show(std::string_view(title.constData(), static_cast<std::size_t>(title.size())));
        if (!bytes) {
            return;
        }
        QImage image = decode(*bytes);
        if (image.isNull()) {
            return;
        }
        dispatcher->post([this, title, image = std::move(image)] { emit loaded(title, image); });
    });
}

void PosterShelf::keep(const QByteArray& title, const QByteArray& imageFile) {
    if (!cache_ || imageFile.isEmpty()) {
        return;
    }
    post([this, title, imageFile] {
        const std::string bytes(imageFile.constData(), static_cast<std::size_t>(imageFile.size()));
        // The decode is only a test; the cache gets the file's own bytes.
        if (decode(bytes).isNull()) {
            return;
        }
        cache_->put(std::string_view(title.constData(), static_cast<std::size_t>(title.size())), bytes);
    });
}

void PosterShelf::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void PosterShelf::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Jobs run unlocked, so post() never waits for a disk read or a decode.
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace velmora::app
