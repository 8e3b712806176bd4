#include "app/QtPosterSink.h"

#include "app/PictureBox.h"

namespace velmora::app {

namespace {

QByteArray bytesOf(const ByteBuffer& image) {
    return {reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())};
}

}  // namespace

QtPosterSink::QtPosterSink(PictureBox* box, std::function<scrape::SearchId()> currentSearch)
    : box_(box), currentSearch_(std::move(currentSearch)), dispatcher_(box) {
}

void QtPosterSink::showPoster(const ByteBuffer& image) {
    if (box_ != nullptr) {
        box_->setPicture(bytesOf(image));
    }
}

void QtPosterSink::showSearchPoster(scrape::SearchId search, const ByteBuffer& image) {
    // The box is the poster's target: the call runs only while the box, its window and this sink live.
    dispatcher_.post([this, search, bytes = bytesOf(image)] {
        if (search == currentSearch_()) {
            box_->setPicture(bytes);
        }
    });
}

}  // namespace velmora::app
